// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileState.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "platform/FileFault.h"

namespace {

// Folds seconds and nanoseconds into one number: 5 s and 20 ns give 5,000,000,020, so two writes
// within one second can still differ.
void FillIdentity(const struct stat& st, FileIdentity* identity)
{
    identity->device = uint64_t(st.st_dev);
    identity->inode = uint64_t(st.st_ino);
    identity->size = uint64_t(st.st_size);
    identity->modifiedNs = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// ENOENT becomes "file not found" whether the last part or a folder on the way is missing;
// ENOTDIR, a plain file used as a folder, becomes "path not found".
void SetStatError(int err)
{
    SetLastError(err == ENOENT ? ERROR_FILE_NOT_FOUND
            : err == ENOTDIR   ? ERROR_PATH_NOT_FOUND
                               : ErrorFromErrno(err));
}

} // namespace

bool GetFileIdentity(std::u16string_view path, FileIdentity* identity)
{
    struct stat st;
    if (stat(ToHostPath(path).c_str(), &st) != 0) {
        SetStatError(errno);
        return false;
    }
    FillIdentity(st, identity);
    return true;
}

bool GetFileIdentity(const FileHandle& file, FileIdentity* identity)
{
    struct stat st;
    if (!file.IsValid() || fstat(file.Fd(), &st) != 0) {
        // errno has a meaning only if fstat ran; an invalid handle skips it and gets its own code.
        SetLastError(file.IsValid() ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
        return false;
    }
    FillIdentity(st, identity);
    return true;
}

// O_EXCL makes the test for a taken name and the creation one step, and refuses a link at that
// name too. The mode is given at creation, so the file never exists with wider bits. The fault
// check sits inside the loop, so a retry after EINTR counts as another call.
FileHandle CreatePrivateFile(std::u16string_view path)
{
    std::string host = ToHostPath(path);
    int fd;
    do
        fd = InjectFileFault(FileCall::Open)
            ? -1
            : open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
        return FileHandle();
    }
    return FileHandle(fd);
}

// flock ties the lock to the open file, so a second open of the same file conflicts even within
// one process.
bool TryLockFile(const FileHandle& file)
{
    if (!file.IsValid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    int result;
    do
        result = flock(file.Fd(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        SetLastError(errno == EWOULDBLOCK ? ERROR_LOCK_VIOLATION : ErrorFromErrno(errno));
        return false;
    }
    return true;
}

FileHandle LockFolder(std::u16string_view folderPath, FolderLockWait wait)
{
    std::string host = ToHostPath(folderPath);
    // The size test keeps "/" itself from becoming an empty path.
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    FileHandle folder(open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsValid()) {
        SetStatError(errno);
        return folder;
    }
    int result;
    do
        result = flock(folder.Fd(), LOCK_EX | (wait == FolderLockWait::No ? LOCK_NB : 0));
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        SetLastError(errno == EWOULDBLOCK ? ERROR_LOCK_VIOLATION : ErrorFromErrno(errno));
        // `folder` closes its descriptor on the way out, so the caller cannot take an unlocked
        // folder for a locked one.
        return FileHandle();
    }
    return folder;
}

// lstat does not follow a link, so a link to the open file is compared by its own inode and gives
// false. A failed lookup is false too.
bool IsFileAtPath(const FileHandle& file, std::u16string_view path)
{
    struct stat open;
    struct stat named;
    return file.IsValid() && fstat(file.Fd(), &open) == 0
        && lstat(ToHostPath(path).c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

bool GetFileMode(std::u16string_view path, uint32_t* mode)
{
    struct stat st;
    if (stat(ToHostPath(path).c_str(), &st) != 0) {
        SetStatError(errno);
        return false;
    }
    *mode = uint32_t(st.st_mode & 07777);
    return true;
}

bool SetFileMode(const FileHandle& file, uint32_t mode)
{
    if (!file.IsValid() || fchmod(file.Fd(), mode_t(mode & 07777)) != 0) {
        SetLastError(file.IsValid() ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

bool ResolveLinks(std::u16string_view path, std::u16string* resolved)
{
    // With a null buffer realpath allocates the result, which is freed below once converted. It
    // fails if a part of the path is missing, and `resolved` is then left as it was.
    char* real = realpath(ToHostPath(path).c_str(), nullptr);
    if (!real) {
        SetStatError(errno);
        return false;
    }
    *resolved = FromHostPath(real);
    std::free(real);
    return true;
}

bool IsRegularFile(std::u16string_view path)
{
    struct stat st;
    return lstat(ToHostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool GetOpenFileModeAndLinks(const FileHandle& file, uint32_t* mode, uint64_t* links)
{
    struct stat st;
    if (!file.IsValid() || fstat(file.Fd(), &st) != 0) {
        SetLastError(file.IsValid() ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
        return false;
    }
    *mode = uint32_t(st.st_mode & 07777);
    *links = uint64_t(st.st_nlink);
    return true;
}

// With a umask of 022 the answer is 0666 & ~022 = 0644. It is computed on the first call and kept,
// so a later umask change is not seen.
uint32_t DefaultFileMode()
{
    // umask can only be read by setting it; do that once, before any thread needs it.
    static const uint32_t mode = [] {
        mode_t mask = umask(077);
        umask(mask);
        return uint32_t(0666 & ~mask);
    }();
    return mode;
}
