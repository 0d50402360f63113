// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/DevicePath.h"
#include "platform/FileFault.h"
#include "platform/HostStat.h"

namespace {

FlushObserver& Observer()
{
    static FlushObserver observer;
    return observer;
}

void ReportFlush(const std::string& hostPath)
{
    if (!Observer())
        return;
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    Observer()(path);
}

// The name an open file has now, for the observer only.
void ReportFlush(int fd)
{
    if (!Observer())
        return;
    char buffer[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    Observer()(n > 0 ? std::string(buffer, size_t(n)) : link);
}

// Works on the text alone, without a lookup: "/a/b/" gives "/a", "/a" gives "/", "plan" gives "."
// (the working folder), and "/" is its own parent.
std::string ParentOf(const std::string& hostPath)
{
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool IsHostDirectory(const std::string& hostPath)
{
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT means "file not found" only when the folder it would be in exists.
void SetErrorForPath(int err, const std::string& hostPath)
{
    // The folder is looked up after the failed call, so `err` has to be passed in: this stat may
    // overwrite errno.
    if (err == ENOENT && !IsHostDirectory(ParentOf(hostPath)))
        SetLastError(ERROR_PATH_NOT_FOUND);
    else
        SetLastError(ErrorFromErrno(err));
}

// The fault check comes once, before the loop: an open retried after EINTR is one counted call,
// and an injected EINTR is returned, not retried. Callers read errno when the result is -1.
int OpenRetrying(const char* path, int flags, mode_t mode)
{
    if (InjectFileFault(FileCall::Open))
        return -1;
    int fd;
    do
        fd = open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool CheckHandle(const FileHandle& file)
{
    if (file.IsValid())
        return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

bool FlushHostDirectory(const std::string& hostFolder)
{
    int fd = OpenRetrying(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        SetErrorForPath(errno, hostFolder);
        return false;
    }
    // Some file systems cannot sync folders (EINVAL).
    bool ok = !InjectFileFault(FileCall::Flush) && (fsync(fd) == 0 || errno == EINVAL);
    // Saved before close, which may change errno.
    int err = errno;
    close(fd);
    if (!ok)
        SetLastError(ErrorFromErrno(err));
    else
        ReportFlush(hostFolder);
    return ok;
}

// write may take fewer bytes than asked: of 10 bytes it may take 6, and the next turn then starts
// at data + 6 with 4 left. On failure the bytes already written stay in the file. Each turn is a
// counted fault call.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = InjectFileFault(FileCall::Write) ? -1 : write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastErrorFromErrno();
            return false;
        }
        // A write that makes no progress could loop for ever, so it is reported as a full disk.
        if (n == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies into a fresh temporary beside the target, then puts it in place, so that a
// failed copy never leaves a half-written target behind.
bool CopyHostFile(const std::string& from, const std::string& to, bool failIfExists)
{
    int in = OpenRetrying(from.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) {
        SetErrorForPath(errno, from);
        return false;
    }
    FileHandle source(in);
    struct stat st;
    if (fstat(in, &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The target is checked before the temporary is made, so a refused copy creates nothing. With
    // failIfExists the placing step tests again, for a target that appears during the copy.
    struct stat target;
    if (stat(to.c_str(), &target) == 0) {
        if (failIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        // rename asks for write permission on the folder, not on the file it replaces, so without
        // this test a read-only target would be replaced.
        if (S_ISDIR(target.st_mode) || host_stat::IsReadOnly(target)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        // The same device and inode mean that both paths lead to one file, perhaps through a link
        // or a second hard link.
        if (target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
    } else if (!IsHostDirectory(ParentOf(to))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }

    // The temporary is locked while it is written: another program's clean-up of leftovers
    // passes over a locked one. A clean-up that took it between its creation and the lock
    // has removed it, and a fresh name is drawn.
    std::string temp;
    int out = -1;
    for (int attempt = 0; out < 0; ++attempt) {
        // mkostemp fills in the six X's in place, so the template is rebuilt for each try. The
        // temporary sits in the target's own folder because rename cannot cross file systems.
        temp = ParentOf(to) + "/.vellu-copy-XXXXXX";
        out = InjectFileFault(FileCall::Open) ? -1 : mkostemp(temp.data(), O_CLOEXEC);
        if (out < 0) {
            SetLastErrorFromErrno();
            return false;
        }
        struct stat made;
        struct stat named;
        // The name must still lead to the inode that was locked. If it was removed or reused
        // before the lock was taken, the lock protects a file without that name, and another try
        // is made, up to sixteen in all.
        if (flock(out, LOCK_EX | LOCK_NB) == 0 && fstat(out, &made) == 0
            && stat(temp.c_str(), &named) == 0 && made.st_dev == named.st_dev
            && made.st_ino == named.st_ino)
            break;
        close(out);
        out = -1;
        if (attempt == 15) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
    }
    FileHandle destination(out);
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = InjectFileFault(FileCall::Read) ? -1 : read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastErrorFromErrno();
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buffer, size_t(n))) {
            ok = false;
            break;
        }
    }
    if (ok) {
        // The copy keeps the source's permissions and last-write time, as on the device.
        fchmod(out, st.st_mode & 07777);
        // Set after the last write, which would otherwise move the modification time to now, and
        // before fsync, so that the sync covers permissions and times too.
        timespec times[2] = { st.st_atim, st.st_mtim };
        futimens(out, times);
        if (InjectFileFault(FileCall::Flush) || fsync(out) != 0) {
            SetLastErrorFromErrno();
            ok = false;
        } else {
            ReportFlush(out);
        }
    }
    // The lock is held until the name is placed: a clean-up that got the temporary after
    // the close but before the rename would wipe the placed copy.
    if (ok) {
        if (failIfExists) {
            // RENAME_NOREPLACE refuses a target that appeared since the first check, with no gap
            // between the test and the rename.
            if (InjectFileFault(FileCall::Rename)
                || renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
                int err = errno;
                // The flag is not supported here. link refuses a taken name as well; it leaves the
                // file with two names, and the temporary one is removed below.
                if (err == EINVAL || err == ENOSYS) {
                    if (link(temp.c_str(), to.c_str()) != 0)
                        err = errno;
                    else
                        err = 0;
                }
                if (err != 0) {
                    SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(err));
                    ok = false;
                }
            }
        } else if (InjectFileFault(FileCall::Rename) || rename(temp.c_str(), to.c_str()) != 0) {
            SetLastErrorFromErrno();
            ok = false;
        }
    }
    unlink(temp.c_str()); // gone already after a rename; the leftover link otherwise
    destination.Close();
    if (ok)
        FlushHostDirectory(ParentOf(to));
    return ok;
}

} // namespace

// The source is left at -1, so one descriptor has one owner and is closed once.
FileHandle::FileHandle(FileHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{ }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    Close();
}

void FileHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Descriptor numbers are reused, so closing the old number a second time could hit another
    // file. With -1 a repeated Close, or the destructor after it, does nothing.
    m_fd = -1;
}

// The last error is set on success too, so a caller can tell a new file from one that was already
// there; `existed` carries that answer to the end.
FileHandle OpenFile(std::u16string_view path, uint32_t access, uint32_t shareMode,
    uint32_t disposition, uint64_t* sizeSeen)
{
    (void)shareMode; // the host has no mandatory sharing
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FileHandle();
    }
    std::string host = ToHostPath(path);
    bool read = (access & GENERIC_READ) != 0;
    bool write = (access & GENERIC_WRITE) != 0;
    // Opening never waits: a FIFO or a device named like a note would block the open
    // for ever. What was opened is looked at through the descriptor before anything else.
    int flags = O_CLOEXEC | O_NONBLOCK | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    // The process's umask takes its bits off this: with 022 a new file gets 0644.
    const mode_t mode = 0666;

    int fd = -1;
    bool existed = false;
    switch (disposition) {
    case CREATE_NEW:
        fd = OpenRetrying(host.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
            return FileHandle();
        }
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        // O_CREAT alone would not tell whether the file was there, so exclusive creation is tried
        // first and EEXIST leads to an open without it. Over an existing file this makes two
        // counted Open calls.
        fd = OpenRetrying(host.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno == EEXIST) {
            existed = true;
            fd = OpenRetrying(
                host.c_str(), flags | (disposition == CREATE_ALWAYS ? O_TRUNC : 0), mode);
        }
        break;
    case OPEN_EXISTING:
        fd = OpenRetrying(host.c_str(), flags, mode);
        break;
    case TRUNCATE_EXISTING:
        if (!write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FileHandle();
        }
        fd = OpenRetrying(host.c_str(), flags | O_TRUNC, mode);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FileHandle();
    }
    if (fd < 0) {
        SetErrorForPath(errno, host);
        return FileHandle();
    }
    FileHandle file(fd);
    // Only a regular file is a file: a folder, a FIFO, a device or a socket is refused.
    struct stat st;
    // fstat asks about the descriptor, so a change of the name after the open cannot alter the
    // answer. On a refusal `file` closes it.
    if (fstat(fd, &st) != 0) {
        SetLastErrorFromErrno();
        return FileHandle();
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FileHandle();
    }
    // Filled only for opens without write access; otherwise the caller's variable is left alone.
    if (!write && sizeSeen)
        *sizeSeen = uint64_t(st.st_size);
    // O_NONBLOCK was needed for the open alone; the handle goes back in ordinary blocking mode. A
    // failure here does not fail the open.
    int status = fcntl(fd, F_GETFL);
    if (status >= 0)
        (void)fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    // As on Win32, success over an existing file says so in the last error.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return file;
}

// Loops until `size` bytes are in or the file ends, so a short count means end of file, not a
// partial read. On an error `read` stays 0 even if some bytes reached the buffer.
bool ReadFile(const FileHandle& file, void* buffer, uint32_t size, uint32_t* read)
{
    if (read)
        *read = 0;
    if (!CheckHandle(file))
        return false;
    if (!buffer && size != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    uint32_t total = 0;
    char* p = static_cast<char*>(buffer);
    while (total < size) {
        ssize_t n
            = InjectFileFault(FileCall::Read) ? -1 : ::read(file.Fd(), p + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastErrorFromErrno();
            return false;
        }
        if (n == 0)
            break;
        total += uint32_t(n);
    }
    if (read)
        *read = total;
    return true;
}

// Splits large reads because ReadFile counts in 32 bits: 2.5 GiB goes as 1 GiB, 1 GiB and 0.5 GiB.
bool ReadExactly(const FileHandle& file, uint8_t* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        uint32_t want = uint32_t(std::min<size_t>(size - done, 1u << 30));
        uint32_t got = 0;
        if (!ReadFile(file, buffer + done, want, &got))
            return false;
        // No bytes while some are still wanted means the file ended early; without this test the
        // loop would not end.
        if (got == 0) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        done += got;
    }
    return true;
}

// Success means the host took the whole buffer, not that it is on the disk; that takes FlushFile.
bool WriteFile(const FileHandle& file, const void* buffer, uint32_t size)
{
    if (!CheckHandle(file))
        return false;
    if (!buffer && size != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return WriteAll(file.Fd(), static_cast<const char*>(buffer), size);
}

bool SetFilePointer(
    const FileHandle& file, int64_t distance, uint32_t origin, uint64_t* newPosition)
{
    if (!CheckHandle(file))
        return false;
    int whence = origin == FILE_BEGIN ? SEEK_SET
        : origin == FILE_CURRENT      ? SEEK_CUR
        : origin == FILE_END          ? SEEK_END
                                      : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    off_t pos = lseek(file.Fd(), off_t(distance), whence);
    // lseek gives EINVAL when the result would lie before the start, such as -10 from FILE_BEGIN.
    // A position past the end is accepted.
    if (pos < 0) {
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
        return false;
    }
    if (newPosition)
        *newPosition = uint64_t(pos);
    return true;
}

bool SetEndOfFile(const FileHandle& file)
{
    if (!CheckHandle(file))
        return false;
    // The current position becomes the length: at position 100 a 300-byte file is cut to 100, and
    // a 40-byte file grows to 100 with zeros.
    off_t pos = lseek(file.Fd(), 0, SEEK_CUR);
    if (pos < 0 || InjectFileFault(FileCall::Truncate) || ftruncate(file.Fd(), pos) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool GetFileSize(const FileHandle& file, uint64_t* size)
{
    if (!CheckHandle(file))
        return false;
    struct stat st;
    if (fstat(file.Fd(), &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (size)
        *size = uint64_t(st.st_size);
    return true;
}

bool FlushFile(const FileHandle& file)
{
    if (!CheckHandle(file))
        return false;
    if (InjectFileFault(FileCall::Flush) || fsync(file.Fd()) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    ReportFlush(file.Fd());
    return true;
}

void StartWriteBack(const FileHandle& file)
{
    // Offset 0 with length 0 covers the whole file. This starts writing dirty pages but does not
    // make them durable, so FlushFile is still needed for that.
    if (file.IsValid())
        (void)sync_file_range(file.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists)
{
    return CopyHostFile(ToHostPath(from), ToHostPath(to), failIfExists);
}

bool MoveFile(std::u16string_view from, std::u16string_view to, FolderFlush flush)
{
    std::string source = ToHostPath(from);
    std::string target = ToHostPath(to);
    struct stat st;
    // lstat lets a link be moved as a link, even a dangling one, and finds a missing source early,
    // so later errors can be put on the target. The type found here also picks the fallback.
    if (lstat(source.c_str(), &st) != 0) {
        SetErrorForPath(errno, source);
        return false;
    }
    if (InjectFileFault(FileCall::Rename)) {
        SetErrorForPath(errno, target);
        return false;
    }
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        if (flush == FolderFlush::Now)
            FlushHostDirectory(ParentOf(target));
        return true;
    }
    int err = errno;
    if ((err == EINVAL || err == ENOSYS) && !S_ISDIR(st.st_mode)) {
        // File systems without RENAME_NOREPLACE: a hard link never replaces a name.
        if (link(source.c_str(), target.c_str()) == 0) {
            // Until this unlink the file has both names. If the old one cannot be removed, the new
            // one is taken back; the first error is kept because the second unlink may overwrite
            // errno.
            if (unlink(source.c_str()) != 0) {
                int unlinkErr = errno;
                unlink(target.c_str());
                SetLastError(ErrorFromErrno(unlinkErr));
                return false;
            }
            return true;
        }
        err = errno;
    } else if ((err == EINVAL || err == ENOSYS) && S_ISDIR(st.st_mode)) {
        // Folders cannot be hard-linked, and a plain rename would replace an empty folder, so the
        // target name is looked up first.
        struct stat existing;
        if (lstat(target.c_str(), &existing) == 0) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        if (rename(source.c_str(), target.c_str()) == 0)
            return true;
        err = errno;
    }
    // Only regular files are copied; a folder or a link that would cross file systems fails with
    // the error for EXDEV.
    if (err == EXDEV && S_ISREG(st.st_mode)) {
        // Across file systems a file is copied and the original deleted, as MoveFile does.
        if (!CopyHostFile(source, target, true)) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        // The source goes only after its copy has been synced and placed.
        if (InjectFileFault(FileCall::Unlink) || unlink(source.c_str()) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    }
    if (err == EEXIST || err == ENOTEMPTY)
        SetLastError(ERROR_ALREADY_EXISTS);
    else
        SetErrorForPath(err, target);
    return false;
}

// rename replaces the target in one step, so a reader finds the old file or the new one. The
// folder is synced afterwards: if that fails the answer is false, with the new file already in
// place.
bool ReplaceFile(std::u16string_view from, std::u16string_view to)
{
    std::string source = ToHostPath(from);
    std::string target = ToHostPath(to);
    if (InjectFileFault(FileCall::Rename) || rename(source.c_str(), target.c_str()) != 0) {
        int err = errno;
        struct stat st;
        // ENOENT fits either path; looking up the source decides which one the error is worked out
        // for.
        SetErrorForPath(err, lstat(source.c_str(), &st) != 0 ? source : target);
        return false;
    }
    return FlushHostDirectory(ParentOf(target));
}

// Both names must exist, and each ends up with the other's file in one step. No folder is synced
// here.
bool ExchangeFiles(std::u16string_view from, std::u16string_view to)
{
    std::string source = ToHostPath(from);
    std::string target = ToHostPath(to);
    if (InjectFileFault(FileCall::Rename)
        || renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        int err = errno;
        if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
            SetLastError(ERROR_NOT_SUPPORTED);
        } else {
            struct stat st;
            SetErrorForPath(err, lstat(source.c_str(), &st) != 0 ? source : target);
        }
        return false;
    }
    return true;
}

bool DeleteFile(std::u16string_view path)
{
    std::string host = ToHostPath(path);
    struct stat st;
    // A link is judged and removed as itself, and its target stays. The read-only test is needed
    // because unlink goes by the folder's permissions, not the file's.
    if (lstat(host.c_str(), &st) != 0) {
        SetErrorForPath(errno, host);
        return false;
    }
    // A read-only file is protected from deletion, as on the device.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && host_stat::IsReadOnly(st))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (InjectFileFault(FileCall::Unlink) || unlink(host.c_str()) != 0) {
        SetErrorForPath(errno, host);
        return false;
    }
    return true;
}

bool CreateDirectory(std::u16string_view path)
{
    std::string host = ToHostPath(path);
    if (mkdir(host.c_str(), 0777) != 0) {
        // mkdir gives ENOENT when a parent folder is missing, since the new name itself need not
        // exist.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool RemoveDirectory(std::u16string_view path)
{
    std::string host = ToHostPath(path);
    if (InjectFileFault(FileCall::Unlink) || rmdir(host.c_str()) != 0) {
        // Saved first, because the lstat and stat calls below may overwrite errno.
        int err = errno;
        struct stat st;
        struct stat target;
        if (err == ENOTEMPTY || err == EEXIST) {
            SetLastError(ERROR_DIR_NOT_EMPTY);
        } else if (err == ENOTDIR && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
            && stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            // A link to a folder is removed as a link, never through it, as the device
            // removes a folder link: the target and its contents stay.
            if (unlink(host.c_str()) == 0)
                return true;
            SetErrorForPath(errno, host);
        } else if (err == ENOTDIR && lstat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
        } else {
            SetErrorForPath(err, host);
        }
        return false;
    }
    return true;
}

bool FlushDirectory(std::u16string_view folderPath)
{
    return FlushHostDirectory(ToHostPath(folderPath));
}

FlushObserver SetFlushObserver(FlushObserver observer)
{
    // Hands back the previous observer so that the caller can restore it; an empty one turns
    // reporting off.
    return std::exchange(Observer(), std::move(observer));
}

uint32_t GetFileAttributes(std::u16string_view path)
{
    std::string host = ToHostPath(path);
    struct stat st;
    // lstat shows whether the path itself is a link; for a link `st` is then filled again from the
    // target.
    if (lstat(host.c_str(), &st) != 0) {
        SetErrorForPath(errno, host);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!S_ISLNK(st.st_mode))
        return host_stat::Attributes(st);
    // A link has its target's attributes, marked as a link (a dangling one is not there).
    if (stat(host.c_str(), &st) != 0) {
        SetErrorForPath(errno, host);
        return INVALID_FILE_ATTRIBUTES;
    }
    return host_stat::Attributes(st) | FILE_ATTRIBUTE_REPARSE_POINT;
}

bool SetFileAttributes(std::u16string_view path, uint32_t attributes)
{
    std::string host = ToHostPath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetErrorForPath(errno, host);
        return false;
    }
    if (S_ISDIR(st.st_mode))
        return true; // folders have no read-only state of their own
    // Setting read-only takes write away from owner, group and others; clearing it gives write
    // back to the owner only. So 0664 becomes 0444, and then 0644.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= mode_t(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else
        mode |= S_IWUSR;
    if (chmod(host.c_str(), mode) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool IsExecutableFile(std::u16string_view path)
{
    struct stat st;
    return stat(ToHostPath(path).c_str(), &st) == 0 && host_stat::IsExecutable(st);
}
