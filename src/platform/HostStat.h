// SPDX-License-Identifier: GPL-3.0-or-later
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

// The effective user and group, taken once by a caller that classifies many entries.
struct UserIds
{
    uid_t uid;
    gid_t gid;

    static UserIds Current() { return UserIds { geteuid(), getegid() }; }
};

// The permission bits that apply to this process's user: owner, group or others.
// Decided from the bits alone, so that even a privileged user sees a write-protected
// note as read-only.
inline mode_t UserClassBits(
    mode_t mode, uid_t owner, gid_t group, const UserIds& me, mode_t ownerBit)
{
    if (owner == me.uid)
        return mode & ownerBit;
    if (group == me.gid)
        return mode & (ownerBit >> 3);
    return mode & (ownerBit >> 6);
}

inline bool IsReadOnly(mode_t mode, uid_t owner, gid_t group, const UserIds& me)
{
    return UserClassBits(mode, owner, group, me, S_IWUSR) == 0;
}

inline bool IsExecutable(mode_t mode, uid_t owner, gid_t group, const UserIds& me)
{
    return S_ISREG(mode) && UserClassBits(mode, owner, group, me, S_IXUSR) != 0;
}

inline uint32_t Attributes(mode_t mode, uid_t owner, gid_t group, const UserIds& me)
{
    if (S_ISDIR(mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return IsReadOnly(mode, owner, group, me) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

inline bool IsReadOnly(const struct stat& st)
{
    return IsReadOnly(st.st_mode, st.st_uid, st.st_gid, UserIds::Current());
}

inline bool IsExecutable(const struct stat& st)
{
    return IsExecutable(st.st_mode, st.st_uid, st.st_gid, UserIds::Current());
}

inline uint32_t Attributes(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

} // namespace host_stat
