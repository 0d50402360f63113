// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the note store needs beyond the Win32-shaped file calls: a file's identity (to
// tell whether another program changed it), private staging files held under a lock
// (so that a second process never takes a live staging file for a leftover), and the
// permission bits a new file gets.
#include <cstdint>
#include <string_view>

#include "platform/FileSystem.h"

// Device, inode, size and modification time in nanoseconds, as stat reports them for
// the file a path names (links followed). Two equal identities almost always mean the
// same unchanged content; a caller that must be sure compares the bytes as well.
struct FileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// False with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when nothing is there.
[[nodiscard]] bool GetFileIdentity(std::u16string_view path, FileIdentity* identity);
[[nodiscard]] bool GetFileIdentity(const FileHandle& file, FileIdentity* identity);

// Creates a new file readable and writable by its owner only (ERROR_FILE_EXISTS when
// the name is taken), opened for reading and writing.
[[nodiscard]] FileHandle CreatePrivateFile(std::u16string_view path);

// An advisory lock on the whole file, held until the handle is closed. TryLockFile does
// not wait: false with ERROR_LOCK_VIOLATION while another handle holds it.
[[nodiscard]] bool TryLockFile(const FileHandle& file);

// Waits for an exclusive advisory lock on a folder, held until the handle is closed:
// processes that change the same notes (two folder encryptions) take turns by it.
// With FolderLockWait::No it does not wait: invalid with ERROR_LOCK_VIOLATION while
// another handle holds it.
enum class FolderLockWait { Yes, No };
[[nodiscard]] FileHandle LockFolder(
    std::u16string_view folderPath, FolderLockWait wait = FolderLockWait::Yes);

// True when `path` names the very file `file` has open (same device and inode, no link).
[[nodiscard]] bool IsFileAtPath(const FileHandle& file, std::u16string_view path);

// The permission bits (07777) of the file a path names.
[[nodiscard]] bool GetFileMode(std::u16string_view path, uint32_t* mode);
[[nodiscard]] bool SetFileMode(const FileHandle& file, uint32_t mode);
// The path a symbolic link leads to in the end (every link on the way followed), as a
// device path; false with the last error when it leads nowhere.
[[nodiscard]] bool ResolveLinks(std::u16string_view path, std::u16string* resolved);

// True when `path` itself (not followed) is a regular file: not a folder, link, FIFO,
// device or socket.
[[nodiscard]] bool IsRegularFile(std::u16string_view path);
// The permission bits and the number of names (hard links) of an open file.
[[nodiscard]] bool GetOpenFileModeAndLinks(const FileHandle& file, uint32_t* mode, uint64_t* links);
// The bits a file created the ordinary way gets: 0666 less the process's umask.
[[nodiscard]] uint32_t DefaultFileMode();
