// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DevicePath.h"

#include "platform/AsciiCase.h"
#include "platform/Utf8.h"
#include "platform/XdgDirs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Translates between backslash-separated device paths in UTF-16 and the host's slash-separated
// byte paths, and works out the home, documents, config and data folders behind them. A path going
// to the host passes through ToHostPath, which swaps a leading "My Documents" for the real
// documents folder and encodes the rest with AppendHostName. The way back, FromHostPath, decodes
// each component with HostNameToWide and does not restore the "My Documents" alias. Folder lookups
// read the environment again on each call, and the one thing kept between calls is a per-thread
// cache of the parsed user-dirs.dirs.
constexpr std::u16string_view kMyDocuments = u"My Documents";

// A relative or empty HOME is passed over in favour of the password database, since the callers
// build absolute paths on the result.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string StripTrailingSlashes(std::string path)
{
    // The size test keeps a lone "/", which would otherwise become an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An XDG base folder from the environment when it is absolute, else HOME + fallback.
std::string XdgBase(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return StripTrailingSlashes(value);
    return StripTrailingSlashes(HomeFolder()) + fallbackBelowHome;
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs (the format xdg-user-dirs writes:
// a double-quoted value that is absolute or starts with $HOME).
std::string ParseUserDirs(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::string found;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // The key must follow the leading blanks directly and include its "=", so a longer
        // variable name or a space before "=" does not match.
        if (line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        while (
            !value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string unescaped;
        // A backslash is dropped and the character after it kept, so \" gives a plain quote. A
        // backslash at the very end has nothing to escape and stays.
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        // "$HOME" counts only as a whole component: "$HOME/Docs" with home /home/u gives
        // /home/u/Docs, while "$HOMEX/Docs" is ignored. There is no break, so the last usable line
        // wins.
        if (unescaped.rfind("$HOME", 0) == 0 && (unescaped.size() == 5 || unescaped[5] == '/'))
            found = StripTrailingSlashes(HomeFolder()) + unescaped.substr(5);
        else if (!unescaped.empty() && unescaped[0] == '/')
            found = unescaped;
    }
    return found.empty() ? found : StripTrailingSlashes(found);
}

// Every path below "My Documents" passes here, so the file is parsed again only when it
// or the variables naming it change: one stat instead of reading the file per path.
// Per thread, so that the tree search's worker needs no lock.
std::string DocumentsFromUserDirs()
{
    struct Cache
    {
        std::string home;
        std::string file;
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        timespec changed {};
        std::string documents;
        bool valid = false;
    };
    thread_local Cache cache;

    std::string file = XdgBase("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs";
    std::string home = HomeFolder(); // "$HOME/..." values depend on it
    // Zero-initialised because the fields are copied into the cache below even when stat fails.
    struct stat st
    {
    };
    bool exists = stat(file.c_str(), &st) == 0;
    auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // A missing file is a cacheable answer too, and then the stat fields are not compared. The
    // change time catches an edit that leaves the size and modification time as they were.
    if (cache.valid && cache.file == file && cache.home == home && cache.exists == exists
        && (!exists
            || (cache.device == st.st_dev && cache.inode == st.st_ino && cache.size == st.st_size
                && same(cache.modified, st.st_mtim) && same(cache.changed, st.st_ctim))))
        return cache.documents;

    // Parsing has to come before the move on the next line, which empties `file`.
    cache.documents = exists ? ParseUserDirs(file) : std::string();
    cache.file = std::move(file);
    cache.home = std::move(home);
    cache.exists = exists;
    cache.device = st.st_dev;
    cache.inode = st.st_ino;
    cache.size = st.st_size;
    cache.modified = st.st_mtim;
    cache.changed = st.st_ctim;
    cache.valid = true;
    return cache.documents;
}

void AppendUtf8(std::string& out, char32_t c)
{
    utf8::Encode(c, [&](char b) { out += b; });
}

} // namespace

std::u16string HostNameToWide(std::string_view hostName)
{
    std::u16string out;
    out.reserve(hostName.size());
    size_t i = 0;
    while (i < hostName.size()) {
        char32_t c;
        size_t len = utf8::Decode(hostName.substr(i), &c);
        if (len == 0) {
            // An undecodable byte is kept as a lone low surrogate, for example 0xE9 as 0xDCE9.
            // AppendHostName turns it back into the same byte, so a name that is not UTF-8 still
            // opens the same file.
            out += char16_t(0xDC00 + static_cast<unsigned char>(hostName[i]));
            ++i;
            continue;
        }
        i += len;
        if (c >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string WideToHostName(std::u16string_view name)
{
    std::string out;
    AppendHostName(out, name);
    return out;
}

void AppendHostName(std::string& out, std::u16string_view name)
{
    const size_t n = name.size();
    size_t i = 0;
    while (i < n) {
        if (name[i] < 0x80) {
            // Plain ASCII, nearly every name, is copied in runs, eight units at a time
            // (and at most 64 per round, so that a name mixing scripts stays linear).
            const char16_t* from = name.data() + i;
            const size_t chunk = std::min<size_t>(n - i, 64);
            const size_t at = out.size();
            // Grows by the whole chunk first and is cut back to the `k` units really copied.
            // Without the limit of 64, each short ASCII run would resize over the whole rest of
            // the name.
            out.resize(at + chunk);
            char* to = out.data() + at;
            size_t k = 0;
            for (; k + 8 <= chunk; k += 8) {
                uint64_t low, high;
                std::memcpy(&low, from + k, 8);
                std::memcpy(&high, from + k + 4, 8);
                // The mask is non-zero when any of the eight units is 0x80 or above. The loop
                // below then copies the ASCII units before it.
                if ((low | high) & 0xFF80FF80FF80FF80ull)
                    break;
                for (size_t j = 0; j < 8; ++j)
                    to[k + j] = char(from[k + j]);
            }
            for (; k < chunk && from[k] < 0x80; ++k)
                to[k] = char(from[k]);
            out.resize(at + k);
            i += k;
            continue;
        }
        char16_t u = name[i];
        // Pairs must be tested before escaped bytes: the low half of U+1F480 is 0xDC80, which
        // alone would be written as the byte 0x80.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && name[i + 1] >= 0xDC00
            && name[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00); // an escaped byte of a non-UTF-8 host name
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
        ++i;
    }
}

// For documents in /home/u/Documents, "\My Documents\a" becomes "/home/u/Documents/a". A path
// without a leading backslash stays relative and gets no alias lookup.
std::string ToHostPath(std::u16string_view devicePath)
{
    if (devicePath.empty() || devicePath[0] != u'\\') {
        std::string relative = WideToHostName(devicePath);
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        return relative;
    }
    std::u16string_view rest = devicePath.substr(1);
    size_t end = rest.find(u'\\');
    std::u16string_view first = rest.substr(0, end);
    std::string host;
    if (EqualsIgnoreAsciiCase(first, kMyDocuments)) {
        host = HostDocumentsFolder();
        // The tail brings its own leading separator, so a root documents folder is emptied to
        // avoid "//a". The check at the end restores "/" when there is no tail.
        if (host == "/")
            host.clear();
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end);
    } else {
        rest = devicePath;
    }
    std::string tail = WideToHostName(rest);
    for (char& c : tail)
        if (c == '\\')
            c = '/';
    host += tail;
    if (host.empty())
        host = "/";
    return host;
}

// An empty or relative path is taken from the current folder. Repeated and trailing slashes
// vanish, but "." and ".." stay as components.
std::u16string FromHostPath(std::string_view hostPath)
{
    std::string absolute;
    if (hostPath.empty() || hostPath[0] != '/') {
        char buf[4096];
        if (getcwd(buf, sizeof buf))
            absolute = buf;
        absolute += '/';
    }
    absolute += hostPath;
    std::u16string out;
    size_t i = 0;
    while (i < absolute.size()) {
        while (i < absolute.size() && absolute[i] == '/')
            ++i;
        if (i >= absolute.size())
            break;
        size_t end = absolute.find('/', i);
        if (end == std::string::npos)
            end = absolute.size();
        out += u'\\';
        out += HostNameToWide(std::string_view(absolute).substr(i, end - i));
        i = end;
    }
    if (out.empty())
        out.push_back(u'\\'); // not `= u"\\"`, which GCC 12 warns about wrongly (-Wrestrict)
    return out;
}

// Resolves symbolic links through the host. A relative path comes back with just its trailing
// backslashes removed.
std::u16string RealDevicePath(std::u16string_view devicePath)
{
    std::u16string path(devicePath);
    while (path.size() > 1 && path.back() == u'\\')
        path.pop_back();
    if (path.empty() || path.front() != u'\\')
        return path;
    std::string host = ToHostPath(path);
    char* real = realpath(host.c_str(), nullptr);
    // realpath fails for a path that does not exist, for instance. The result then still has "My
    // Documents" expanded, but links are left unresolved.
    if (!real)
        return FromHostPath(host);
    std::u16string resolved = FromHostPath(real);
    std::free(real);
    return resolved;
}

std::u16string NormalizeExternalPath(std::u16string_view path)
{
    std::u16string out;
    // "~" must stand alone or precede a separator, so a name such as "~draft" is left as it is.
    if (!path.empty() && path[0] == u'~'
        && (path.size() == 1 || path[1] == u'/' || path[1] == u'\\')) {
        out = FromHostPath(StripTrailingSlashes(HomeFolder()));
        // The home folder "/" is the device root itself.
        if (out == u"\\")
            out.clear();
        path.remove_prefix(1);
    }
    out.append(path);
    for (char16_t& c : out)
        if (c == u'/')
            c = u'\\';
    return out;
}

std::u16string ToDisplayPath(std::u16string_view devicePath)
{
    // Going through the host path shows the real documents folder in place of the alias.
    if (!devicePath.empty() && devicePath[0] == u'\\')
        return HostNameToWide(ToHostPath(devicePath));
    std::u16string out(devicePath);
    for (char16_t& c : out)
        if (c == u'\\')
            c = u'/';
    return out;
}

// The environment variable wins over user-dirs.dirs, and "Documents" below the home folder is the
// last resort.
std::string HostDocumentsFolder()
{
    const char* fromEnv = std::getenv("XDG_DOCUMENTS_DIR");
    if (fromEnv && *fromEnv == '/')
        return StripTrailingSlashes(fromEnv);
    std::string fromFile = DocumentsFromUserDirs();
    if (!fromFile.empty())
        return fromFile;
    return StripTrailingSlashes(HomeFolder()) + "/Documents";
}

std::string HostHomeFolder()
{
    return HomeFolder();
}

std::string HostConfigHome()
{
    return XdgBase("XDG_CONFIG_HOME", "/.config");
}

std::string HostDataHome()
{
    return XdgBase("XDG_DATA_HOME", "/.local/share");
}

bool MakeHostFolders(const std::string& folder, unsigned mode)
{
    // Creates each parent in turn, starting at 1 to skip the leading slash. For "/a/b", "/a" gets
    // 0755 and "/a/b" gets `mode`; a folder that already exists keeps its permissions.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos == folder.size() || folder[pos] == '/') {
            std::string part = folder.substr(0, pos);
            if (mkdir(part.c_str(), pos == folder.size() ? mode_t(mode) : 0755) != 0
                && errno != EEXIST)
                return false;
        }
    }
    return true;
}

std::u16string ProgramFolder()
{
    std::string folder = HostDataHome() + "/vellu";
    MakeHostFolders(folder, 0700);
    std::u16string device = FromHostPath(folder);
    // The result ends in a backslash, so a file name can be appended directly.
    device += u'\\';
    return device;
}
