// First/next enumeration of one folder with Win32 wildcard patterns.
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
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
    if (WildcardMatch(name, pattern))
        return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*"
        && WildcardMatch(name, pattern.substr(0, pattern.size() - 2));
}

} // namespace

struct FindHandle::State
{
    DIR* dir = nullptr;
    std::vector<std::u16string> names; // matching names, in the order they are reported
    size_t next = 0;
    bool executablesOnly = false;

    ~State()
    {
        if (dir)
            closedir(dir);
    }
};

FindHandle::FindHandle() = default;
FindHandle::~FindHandle() = default;
FindHandle::FindHandle(FindHandle&&) noexcept = default;
FindHandle& FindHandle::operator=(FindHandle&&) noexcept = default;

bool FindHandle::IsValid() const
{
    return state != nullptr;
}

void FindHandle::Close()
{
    state.reset();
}

namespace {

// Fills `data` for the next name that still exists and passes the filter.
bool ReportNext(FindHandle::State& state, FindData* data)
{
    while (state.next < state.names.size()) {
        const std::u16string& name = state.names[state.next++];
        struct stat st;
        std::string hostName = WideToHostName(name);
        if (fstatat(dirfd(state.dir), hostName.c_str(), &st, 0) != 0)
            continue; // vanished since the listing, or a dangling link
        if (state.executablesOnly && !S_ISDIR(st.st_mode) && !host_stat::IsExecutable(st))
            continue;
        if (data) {
            data->attributes = host_stat::Attributes(st);
            struct stat link;
            if (fstatat(dirfd(state.dir), hostName.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(link.st_mode))
                data->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            data->lastWriteTime = host_stat::ToFileTime(st.st_mtim);
            data->lastAccessTime = host_stat::ToFileTime(st.st_atim);
            data->creationTime = data->lastWriteTime;
            struct statx sx;
            if (statx(dirfd(state.dir), hostName.c_str(), 0, STATX_BTIME, &sx) == 0
                && (sx.stx_mask & STATX_BTIME)) {
                timespec birth { time_t(sx.stx_btime.tv_sec), long(sx.stx_btime.tv_nsec) };
                data->creationTime = host_stat::ToFileTime(birth);
            }
            data->size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
            data->name = name;
        }
        return true;
    }
    return false;
}

} // namespace

FindHandle FindFirstFile(std::u16string_view pattern, FindData* data)
{
    size_t slash = pattern.rfind(u'\\');
    std::u16string_view folder = slash == std::u16string_view::npos ? std::u16string_view()
        : slash == 0                                                ? std::u16string_view(u"\\")
                                                                    : pattern.substr(0, slash);
    std::u16string_view last
        = slash == std::u16string_view::npos ? pattern : pattern.substr(slash + 1);
    if (last.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FindHandle();
    }
    std::string hostFolder = folder.empty() ? std::string(".") : ToHostPath(folder);

    auto state = std::make_unique<FindHandle::State>();
    state->dir = opendir(hostFolder.c_str());
    if (!state->dir) {
        SetLastError(
            errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return FindHandle();
    }
    state->executablesOnly = EqualsIgnoreCase(last, u"*.exe");
    std::u16string_view effective = state->executablesOnly ? std::u16string_view(u"*") : last;

    std::vector<std::u16string> names;
    errno = 0;
    while (dirent* entry = readdir(state->dir)) {
        std::string_view hostName = entry->d_name;
        if (hostName.find('\\') != std::string_view::npos)
            continue; // no device path can reach it
        std::u16string name = HostNameToWide(hostName);
        if (NameMatches(name, effective))
            names.push_back(std::move(name));
    }
    // "." and ".." first, then the rest in a stable order (the host's order is arbitrary).
    auto rank = [](const std::u16string& n) { return n == u"." ? 0 : n == u".." ? 1 : 2; };
    std::sort(names.begin(), names.end(), [&](const std::u16string& a, const std::u16string& b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return a < b;
    });
    state->names = std::move(names);

    if (!ReportNext(*state, data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FindHandle();
    }
    FindHandle handle;
    handle.state = std::move(state);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

bool FindNextFile(FindHandle& handle, FindData* data)
{
    if (!handle.IsValid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!ReportNext(*handle.state, data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    return true;
}
