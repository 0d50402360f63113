// First/next enumeration of one folder with Win32 wildcard patterns.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/HostStat.h"

namespace {

// Case folding for name matching: ASCII, Latin-1, Greek, Cyrillic and the full-width
// Latin letters, which covers the names a note's headline produces in practice.
char16_t FoldCase(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if (c < 0xC0)
        return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F))
        return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return char16_t(c + 80);
    if (c >= 0xFF21 && c <= 0xFF3A)
        return char16_t(c + 32);
    return c;
}

bool WildcardMatch(std::u16string_view name, std::u16string_view pattern)
{
    size_t n = 0, p = 0;
    size_t starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
            && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

// Win32 rules: "name.*" also matches "name" without an extension, so "*.*" matches
// every name.
bool NameMatches(std::u16string_view name, std::u16string_view pattern)
{
    if (pattern == u"*" || pattern == u"*.*")
        return true;
    if (WildcardMatch(name, pattern))
        return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*"
        && WildcardMatch(name, pattern.substr(0, pattern.size() - 2));
}

// Appends a host name in its device form; names that are plain ASCII (nearly all of
// them) need no decoding and no temporary string.
void AppendWideName(std::u16string& out, std::string_view hostName)
{
    for (unsigned char c : hostName) {
        if (c >= 0x80) {
            out += HostNameToWide(hostName);
            return;
        }
    }
    out.append(hostName.begin(), hostName.end());
}

} // namespace

