#pragma once
// Internal to the platform layer: what the file services read from a host stat record.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace host_stat {

inline FILETIME ToFileTime(const timespec& ts)
{
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    int64_t seconds = int64_t(ts.tv_sec) + kSecondsFrom1601To1970;
    if (seconds < 0)
        return FILETIME {};
    return U64ToFileTime(uint64_t(seconds) * 10'000'000 + uint64_t(ts.tv_nsec / 100));
}

// The permission bits that apply to this process's user: owner, group or others.
// Decided from the bits alone, so that even a privileged user sees a write-protected
// note as read-only.
inline mode_t UserClassBits(const struct stat& st, mode_t ownerBit)
{
    if (st.st_uid == geteuid())
        return st.st_mode & ownerBit;
    if (st.st_gid == getegid())
        return st.st_mode & (ownerBit >> 3);
    return st.st_mode & (ownerBit >> 6);
}

inline bool IsReadOnly(const struct stat& st)
{
    return UserClassBits(st, S_IWUSR) == 0;
}

inline bool IsExecutable(const struct stat& st)
{
    return S_ISREG(st.st_mode) && UserClassBits(st, S_IXUSR) != 0;
}

inline uint32_t Attributes(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

} // namespace host_stat
