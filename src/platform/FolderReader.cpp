// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderReader.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

#include "platform/DevicePath.h"
#include "platform/HostStat.h"

namespace {

// Far below the usual limit of 1024 descriptors per process.
constexpr int kMaxOpenFolders = 256;
std::atomic<int> g_openFolders { 0 };
// An old kernel or a sandbox without statx: fstat, without birth times.
std::atomic<bool> g_noStatx { false };
std::atomic<uint64_t> g_serials { 0 };

// A thread with a table of its own (UsePrivateDescriptors) keeps the folder it reads
// in open there: readers take notes in walk order, so they change folders rarely.
struct PrivateTable
{
    bool active = false;
    uint64_t serial = 0;
    int folder = -1;
};
thread_local PrivateTable t_table;

timespec ToTimespec(const statx_timestamp& ts)
{
    return timespec { time_t(ts.tv_sec), long(ts.tv_nsec) };
}

// The file's type and size, and with `details` what a listing reports of it.
bool Examine(int fd, mode_t& mode, uint64_t& size, FolderReader::Details* details,
    FolderReader::FileId* id = nullptr)
{
    if (details && !g_noStatx.load(std::memory_order_relaxed)) {
        struct statx sx;
        constexpr unsigned kFields
            = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_INO;
        if (statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, kFields, &sx) == 0) {
            mode = sx.stx_mode;
            size = sx.stx_size;
            if (id)
                *id = FolderReader::FileId { makedev(sx.stx_dev_major, sx.stx_dev_minor),
                    sx.stx_ino };
            details->size = sx.stx_size;
            details->lastWriteTime = host_stat::ToFileTime(ToTimespec(sx.stx_mtime));
            details->creationTime = (sx.stx_mask & STATX_BTIME)
                ? host_stat::ToFileTime(ToTimespec(sx.stx_btime))
                : details->lastWriteTime;
            return true;
        }
        if (errno != ENOSYS && errno != EPERM)
            return false;
        g_noStatx.store(true, std::memory_order_relaxed);
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    mode = st.st_mode;
    size = uint64_t(st.st_size);
    if (id)
        *id = FolderReader::FileId { uint64_t(st.st_dev), uint64_t(st.st_ino) };
    if (details) {
        details->size = size;
        details->lastWriteTime = host_stat::ToFileTime(st.st_mtim);
        details->creationTime = details->lastWriteTime;
    }
    return true;
}

// Closes on every way out.
struct OwnedFile
{
    int fd;
    ~OwnedFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

FolderReader::~FolderReader()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
    g_openFolders.fetch_sub(1, std::memory_order_relaxed);
}

std::shared_ptr<const FolderReader> FolderReader::Open(std::u16string_view folderPath)
{
    if (g_openFolders.fetch_add(1, std::memory_order_relaxed) >= kMaxOpenFolders) {
        g_openFolders.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    FolderReader* made = nullptr;
    try {
        made = new FolderReader(-1, ToHostPath(folderPath), g_serials.fetch_add(1) + 1);
    } catch (const std::bad_alloc&) {
        g_openFolders.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    // From here on the reader's destructor gives back its place (and its descriptor).
    std::shared_ptr<FolderReader> reader;
    try {
        reader.reset(made);
    } catch (const std::bad_alloc&) {
        return nullptr; // reset deleted it
    }
    made->m_descriptor = open(made->m_hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (made->m_descriptor < 0)
        return nullptr;
    return reader;
}

bool FolderReader::UsePrivateDescriptors()
{
#ifdef CLOSE_RANGE_UNSHARE
    if (t_table.active)
        return true;
    // A copy of the shared table, emptied: closing copies closes nothing for the others.
    if (close_range(0, ~0U, CLOSE_RANGE_UNSHARE) != 0)
        return false;
    t_table.active = true;
    return true;
#else
    return false;
#endif
}

int FolderReader::Descriptor() const
{
    if (!t_table.active)
        return m_descriptor;
    if (t_table.serial != m_serial) {
        if (t_table.folder >= 0)
            close(t_table.folder);
        t_table.folder = open(m_hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        t_table.serial = m_serial;
    }
    return t_table.folder;
}

int FolderReader::OpenRegular(
    std::u16string_view name, uint64_t& size, Details* details, FileId* id) const
{
    thread_local std::string host;
    int folder = Descriptor();
    if (folder < 0)
        return -1;
    OwnedFile file { -1 };
    try {
        host.clear();
        AppendHostName(host, name);
        file.fd = openat(folder, host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (file.fd < 0)
        return -1;
    mode_t mode = 0;
    if (!Examine(file.fd, mode, size, details, id) || !S_ISREG(mode))
        return -1;
    return std::exchange(file.fd, -1);
}

int64_t FolderReader::ReadAt(int fd, uint64_t offset, char* out, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(fd, out + done, count - done, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break; // the end of the file, which may have shrunk since it was opened
        done += size_t(got);
    }
    return int64_t(done);
}

void FolderReader::CloseFile(int fd)
{
    if (fd >= 0)
        close(fd);
}

bool FolderReader::ReadWhole(std::u16string_view name, SecureAString& text, Details* details) const
{
    uint64_t size = 0;
    OwnedFile file { OpenRegular(name, size, details) };
    if (file.fd < 0 || size >= uint64_t(INT_MAX))
        return false;
    try {
        // Only its length is set after the read: zeroing it first would write every
        // byte twice.
        text.SetLength(0);
        text.Reserve(size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(file.fd, text.Data() + done, size_t(size) - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break; // it shrank since it was opened
        done += size_t(got);
    }
    text.SetLength(done);
    return true;
}
