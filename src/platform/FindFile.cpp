// SPDX-License-Identifier: GPL-3.0-or-later
// First/next enumeration of one folder with Win32 wildcard patterns.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/DevicePath.h"
#include "platform/FileFault.h"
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

struct FindHandle::State
{
    // One listed name: the host bytes (NUL-terminated in hostNames) and the device form.
    struct Entry
    {
        size_t host = 0;
        size_t wide = 0;
        size_t wideLength = 0;
        unsigned char type = DT_UNKNOWN;
        int rank = 2; // "." 0, ".." 1, the rest 2
    };

    DIR* dir = nullptr; // while the folder is read
    // The folder, for the entries that need a look of their own when they are reported;
    // -1 when none does.
    int folder = -1;
    std::string hostNames;
    std::u16string wideNames;
    std::vector<Entry> entries; // matching names, in the order they are reported
    size_t next = 0;
    bool executablesOnly = false;
    bool kindOnly = false;
    bool useStatx = true;
    host_stat::UserIds user {};

    ~State()
    {
        if (dir)
            closedir(dir); // its descriptor is `folder` then
        else if (folder >= 0)
            close(folder);
    }

    [[nodiscard]] std::u16string_view WideName(const Entry& entry) const
    {
        return std::u16string_view(wideNames).substr(entry.wide, entry.wideLength);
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

// What a listing reports of one entry, read from the entry itself or, for a symbolic
// link, from its target.
struct EntryInfo
{
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    uint64_t size = 0;
    timespec accessTime {};
    timespec writeTime {};
    timespec birthTime {};
    bool hasBirthTime = false;
    bool isLink = false;
};

constexpr unsigned kStatxFields = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE
    | STATX_ATIME | STATX_MTIME | STATX_BTIME;

timespec FromStatx(const statx_timestamp& ts)
{
    return timespec { time_t(ts.tv_sec), long(ts.tv_nsec) };
}

void TakeStatx(const struct statx& sx, EntryInfo& info)
{
    info.mode = sx.stx_mode;
    info.uid = sx.stx_uid;
    info.gid = sx.stx_gid;
    info.size = sx.stx_size;
    info.accessTime = FromStatx(sx.stx_atime);
    info.writeTime = FromStatx(sx.stx_mtime);
    info.hasBirthTime = (sx.stx_mask & STATX_BTIME) != 0;
    if (info.hasBirthTime)
        info.birthTime = FromStatx(sx.stx_btime);
}

void TakeStat(const struct stat& st, EntryInfo& info)
{
    info.mode = st.st_mode;
    info.uid = st.st_uid;
    info.gid = st.st_gid;
    info.size = uint64_t(st.st_size);
    info.accessTime = st.st_atim;
    info.writeTime = st.st_mtim;
    info.hasBirthTime = false;
}

// One call per entry (two for a symbolic link). The directory entry's type says in
// advance whether the name is a link; when the file system does not tell, the first
// call does not follow and shows it. False when the entry vanished or is a dangling link.
bool ReadEntryInfo(
    int folder, bool& useStatx, const char* hostName, unsigned char type, EntryInfo& info)
{
    info.isLink = type == DT_LNK;
    if (useStatx) {
        // As stat does, a listing never triggers an automount.
        struct statx sx;
        int flags = AT_NO_AUTOMOUNT | (info.isLink ? 0 : AT_SYMLINK_NOFOLLOW);
        if (statx(folder, hostName, flags, kStatxFields, &sx) == 0) {
            if (!info.isLink && S_ISLNK(sx.stx_mode)) {
                info.isLink = true;
                if (statx(folder, hostName, AT_NO_AUTOMOUNT, kStatxFields, &sx) != 0)
                    return false;
            }
            TakeStatx(sx, info);
            return true;
        }
        if (errno != ENOSYS && errno != EPERM)
            return false;
        // An old kernel, or a sandbox that refuses the call: the classic calls, without
        // birth times.
        useStatx = false;
    }
    struct stat st;
    if (fstatat(folder, hostName, &st, info.isLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!info.isLink && S_ISLNK(st.st_mode)) {
        info.isLink = true;
        if (fstatat(folder, hostName, &st, 0) != 0)
            return false;
    }
    TakeStat(st, info);
    return true;
}

void FillDetails(const EntryInfo& info, const host_stat::UserIds& user, FindData* data)
{
    data->attributes = host_stat::Attributes(info.mode, info.uid, info.gid, user);
    if (info.isLink)
        data->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    data->lastWriteTime = host_stat::ToFileTime(info.writeTime);
    data->lastAccessTime = host_stat::ToFileTime(info.accessTime);
    data->creationTime
        = info.hasBirthTime ? host_stat::ToFileTime(info.birthTime) : data->lastWriteTime;
    data->size = S_ISDIR(info.mode) ? 0 : info.size;
}

// Fills `data` for the next name that still exists and passes the filter.
bool ReportNext(FindHandle::State& state, FindData* data)
{
    while (state.next < state.entries.size()) {
        const FindHandle::State::Entry& entry = state.entries[state.next++];
        if (state.kindOnly && (entry.type == DT_DIR || entry.type == DT_REG)) {
            // The folder listing already says what it is; links and unknown types still
            // need a look at the entry itself.
            if (data) {
                data->attributes
                    = entry.type == DT_DIR ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
                data->lastWriteTime = data->lastAccessTime = data->creationTime = FILETIME {};
                data->size = 0;
                data->name.assign(state.WideName(entry));
            }
            return true;
        }
        EntryInfo info;
        if (!ReadEntryInfo(state.folder, state.useStatx, state.hostNames.c_str() + entry.host,
                entry.type, info))
            continue; // vanished since the listing, or a dangling link
        if (!S_ISDIR(info.mode) && !S_ISREG(info.mode))
            continue; // a FIFO, device or socket is neither a note nor a folder
        if (state.executablesOnly && !S_ISDIR(info.mode)
            && !host_stat::IsExecutable(info.mode, info.uid, info.gid, state.user))
            continue;
        if (data) {
            FillDetails(info, state.user, data);
            data->name.assign(state.WideName(entry));
        }
        return true;
    }
    return false;
}

// The folder's next entry, or null at its end; `error` gets the errno of a read that
// failed on the way (a listing cut short is not a whole one).
dirent* NextEntry(DIR* dir, int& error)
{
    if (InjectFileFault(FileCall::ReadDir)) {
        error = errno;
        return nullptr;
    }
    errno = 0;
    dirent* found = readdir(dir);
    if (!found)
        error = errno;
    return found;
}

// Opens the folder of a pattern and gives its last part; null with the error a listing
// reports when the folder cannot be listed.
DIR* OpenPatternFolder(std::u16string_view pattern, std::u16string_view& last)
{
    size_t slash = pattern.rfind(u'\\');
    std::u16string_view folder = slash == std::u16string_view::npos ? std::u16string_view()
        : slash == 0                                                ? std::u16string_view(u"\\")
                                                                    : pattern.substr(0, slash);
    last = slash == std::u16string_view::npos ? pattern : pattern.substr(slash + 1);
    if (last.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::string hostFolder = folder.empty() ? std::string(".") : ToHostPath(folder);
    DIR* dir = opendir(hostFolder.c_str());
    if (!dir)
        SetLastError(
            errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return dir;
}

} // namespace

bool ListFolderEntries(std::u16string_view pattern, FolderEntryVisitor visit, void* context)
{
    std::u16string_view last;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(OpenPatternFolder(pattern, last), closedir);
    if (!dir)
        return false;
    const bool executablesOnly = EqualsIgnoreCase(last, u"*.exe");
    std::u16string_view effective = executablesOnly ? std::u16string_view(u"*") : last;
    const bool everyName = effective == u"*" || effective == u"*.*";
    // Asked only when an entry needs a look of its own (a link, an unknown type).
    std::optional<host_stat::UserIds> user;
    bool useStatx = true;
    std::u16string name;
    int readError = 0;
    while (dirent* found = NextEntry(dir.get(), readError)) {
        std::string_view hostName = found->d_name;
        if (hostName == "." || hostName == "..")
            continue;
        if (std::memchr(hostName.data(), '\\', hostName.size()))
            continue; // no device path can reach it
        name.clear();
        AppendWideName(name, hostName);
        if (!everyName && !NameMatches(name, effective))
            continue;
        uint32_t attributes;
        if (!executablesOnly && (found->d_type == DT_DIR || found->d_type == DT_REG)) {
            attributes = found->d_type == DT_DIR ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        } else {
            EntryInfo info;
            if (!ReadEntryInfo(dirfd(dir.get()), useStatx, found->d_name, found->d_type, info))
                continue; // vanished since the listing, or a dangling link
            if (!S_ISDIR(info.mode) && !S_ISREG(info.mode))
                continue; // a FIFO, device or socket is neither a note nor a folder
            if (!user)
                user = host_stat::UserIds::Current();
            if (executablesOnly && !S_ISDIR(info.mode)
                && !host_stat::IsExecutable(info.mode, info.uid, info.gid, *user))
                continue;
            FindData data;
            FillDetails(info, *user, &data);
            attributes = data.attributes;
        }
        if (!visit(context, name, attributes))
            return true;
    }
    if (readError != 0) {
        SetLastError(ErrorFromErrno(readError));
        return false;
    }
    return true;
}

FindHandle FindFirstFile(
    std::u16string_view pattern, FindData* data, FindDetail detail, FindOrder order)
{
    std::u16string_view last;
    DIR* dir = OpenPatternFolder(pattern, last);
    if (!dir)
        return FindHandle();
    auto state = std::make_unique<FindHandle::State>();
    state->dir = dir;
    state->user = host_stat::UserIds::Current();
    state->executablesOnly = EqualsIgnoreCase(last, u"*.exe");
    std::u16string_view effective = state->executablesOnly ? std::u16string_view(u"*") : last;
    state->kindOnly = detail == FindDetail::KindOnly && !state->executablesOnly;

    std::string& hostNames = state->hostNames;
    std::u16string& wideNames = state->wideNames;
    std::vector<FindHandle::State::Entry>& entries = state->entries;
    int readError = 0;
    while (dirent* found = NextEntry(state->dir, readError)) {
        std::string_view hostName = found->d_name;
        if (std::memchr(hostName.data(), '\\', hostName.size()))
            continue; // no device path can reach it
        FindHandle::State::Entry entry;
        entry.wide = wideNames.size();
        AppendWideName(wideNames, hostName);
        entry.wideLength = wideNames.size() - entry.wide;
        std::u16string_view name = std::u16string_view(wideNames).substr(entry.wide);
        if (!NameMatches(name, effective)) {
            wideNames.resize(entry.wide);
            continue;
        }
        entry.host = hostNames.size();
        hostNames.append(hostName).push_back('\0');
        entry.type = found->d_type;
        entry.rank = name == u"." ? 0 : name == u".." ? 1 : 2;
        entries.push_back(entry);
    }
    if (readError != 0) {
        SetLastError(ErrorFromErrno(readError));
        return FindHandle();
    }
    // Read whole: the listing's buffer goes now (a walk keeps hundreds of listings made
    // ahead), and the folder stays open only for entries that need a look of their own.
    bool needsFolder = false;
    for (const FindHandle::State::Entry& entry : entries)
        needsFolder
            = needsFolder || !state->kindOnly || (entry.type != DT_DIR && entry.type != DT_REG);
    if (needsFolder)
        state->folder = fcntl(dirfd(state->dir), F_DUPFD_CLOEXEC, 0);
    if (!needsFolder || state->folder >= 0) {
        closedir(state->dir);
        state->dir = nullptr;
    } else {
        state->folder = dirfd(state->dir); // no descriptor to spare: the listing's own
    }
    // "." and ".." first, then the rest in a stable order (the host's order is arbitrary).
    const FindHandle::State& listing = *state;
    if (order == FindOrder::Stable)
        std::sort(entries.begin(), entries.end(),
            [&listing](const FindHandle::State::Entry& a, const FindHandle::State::Entry& b) {
                if (a.rank != b.rank)
                    return a.rank < b.rank;
                return listing.WideName(a) < listing.WideName(b);
            });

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

void VisitListedFolders(const FindHandle& handle, ListedFolderVisitor visit, void* context)
{
    if (!handle.IsValid())
        return;
    const FindHandle::State& state = *handle.state;
    for (size_t i = state.next; i < state.entries.size(); ++i)
        if (state.entries[i].type == DT_DIR && state.entries[i].rank == 2)
            visit(context, state.WideName(state.entries[i]));
}

size_t ListedEntryCount(const FindHandle& handle)
{
    return handle.IsValid() ? handle.state->entries.size() - handle.state->next : 0;
}

bool GetEntryDetails(std::u16string_view path, FindData* data)
{
    std::string host = ToHostPath(path);
    bool useStatx = true;
    EntryInfo info;
    if (!ReadEntryInfo(AT_FDCWD, useStatx, host.c_str(), DT_UNKNOWN, info)) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    // Asked once per thread: a caller fetches many entries' details one by one.
    thread_local const host_stat::UserIds user = host_stat::UserIds::Current();
    FillDetails(info, user, data);
    size_t slash = path.rfind(u'\\');
    data->name.assign(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
    return true;
}
