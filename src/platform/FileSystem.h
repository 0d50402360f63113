// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files and folders by device path (DevicePath.h). Every call that fails returns
// false or an invalid handle and leaves the reason in GetLastError().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/LastError.h"
#include "platform/Time.h"

// Access
inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
// Share modes: accepted, not enforced (the host has no mandatory sharing).
inline constexpr uint32_t FILE_SHARE_READ = 1;
inline constexpr uint32_t FILE_SHARE_WRITE = 2;
// Creation dispositions, as Win32 documents them.
inline constexpr uint32_t CREATE_NEW = 1;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;
inline constexpr uint32_t TRUNCATE_EXISTING = 5;
// Seek origins
inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;
// Attributes
inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
// Set (with the target's attributes) for a symbolic link, so that a walk can avoid loops.
inline constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// An open host file; closes on destruction. Move-only.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd)
        : m_fd(fd)
    { }
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    [[nodiscard]] bool IsValid() const { return m_fd >= 0; }
    [[nodiscard]] int Fd() const { return m_fd; }
    void Close();

private:
    int m_fd = -1;
};

// CreateFileW: opens or creates by the disposition. Invalid handle on failure. A
// read-only open looks at the file anyway (a folder is refused) and then also tells its
// size through `sizeSeen`, when given; otherwise that is left as it was.
[[nodiscard]] FileHandle OpenFile(std::u16string_view path, uint32_t access, uint32_t shareMode,
    uint32_t disposition, uint64_t* sizeSeen = nullptr);
// ReadFile: reads up to `size` bytes; `*read` gets the count (0 at the end).
[[nodiscard]] bool ReadFile(const FileHandle& file, void* buffer, uint32_t size, uint32_t* read);
// Reads exactly `size` bytes; a file that ends early is damaged (ERROR_INVALID_DATA).
[[nodiscard]] bool ReadExactly(const FileHandle& file, uint8_t* buffer, size_t size);
// WriteFile: writes all `size` bytes (a short write is a failure, ERROR_DISK_FULL when full).
[[nodiscard]] bool WriteFile(const FileHandle& file, const void* buffer, uint32_t size);
// SetFilePointer: new position in *newPosition; false on failure.
[[nodiscard]] bool SetFilePointer(
    const FileHandle& file, int64_t distance, uint32_t origin, uint64_t* newPosition = nullptr);
[[nodiscard]] bool SetEndOfFile(const FileHandle& file);
[[nodiscard]] bool GetFileSize(const FileHandle& file, uint64_t* size);
// fsync: what was written survives a crash once this returns true.
[[nodiscard]] bool FlushFile(const FileHandle& file);
// Starts writing the file's changed pages to the disk and returns without waiting:
// a long write that calls it as it goes leaves its final FlushFile little to wait for.
// Only a hint (nothing is promised durable), so it reports nothing.
void StartWriteBack(const FileHandle& file);

// CopyFileW: with failIfExists an existing target fails with ERROR_FILE_EXISTS.
[[nodiscard]] bool CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists);
// Whether a call that changes a folder's entries also flushes that folder. `Later`: the
// caller flushes it (FlushDirectory) before anything relies on the new entry, so that
// many changes in one folder share one flush.
enum class FolderFlush { Now, Later };

// MoveFileW: never overwrites; an existing target fails with ERROR_ALREADY_EXISTS.
// Works for files and folders.
[[nodiscard]] bool MoveFile(
    std::u16string_view from, std::u16string_view to, FolderFlush flush = FolderFlush::Now);
// Atomically replaces `to` with `from` (rename over an existing file), then flushes the folder.
[[nodiscard]] bool ReplaceFile(std::u16string_view from, std::u16string_view to);
// Swaps the entries `from` and `to` (both must exist) in one step: whatever another
// program put at `to` is then at `from`, never lost. The caller flushes the folder.
// ERROR_NOT_SUPPORTED where the file system cannot swap names; ERROR_FILE_NOT_FOUND when
// either is gone.
[[nodiscard]] bool ExchangeFiles(std::u16string_view from, std::u16string_view to);
[[nodiscard]] bool DeleteFile(std::u16string_view path);
[[nodiscard]] bool CreateDirectory(std::u16string_view path);
[[nodiscard]] bool RemoveDirectory(std::u16string_view path);
// Flushes a folder's entries (after a create, rename or delete inside it).
[[nodiscard]] bool FlushDirectory(std::u16string_view folderPath);

// Test seam: told the host path of every file or folder these calls flushed, after the
// flush succeeded (a file by the name it has then). No observer is installed in the
// program. Returns the previous observer.
using FlushObserver = std::function<void(const std::string& hostPath)>;
FlushObserver SetFlushObserver(FlushObserver observer);

// INVALID_FILE_ATTRIBUTES on failure. A file the user may not write is read-only.
[[nodiscard]] uint32_t GetFileAttributes(std::u16string_view path);
// Only FILE_ATTRIBUTE_READONLY is honoured (clears/sets the write permission bits).
[[nodiscard]] bool SetFileAttributes(std::u16string_view path, uint32_t attributes);
// True when the user may execute the file (for the "*.exe" program pattern).
[[nodiscard]] bool IsExecutableFile(std::u16string_view path);

struct FindData
{
    uint32_t attributes = 0;
    FILETIME creationTime {};
    FILETIME lastAccessTime {};
    FILETIME lastWriteTime {};
    uint64_t size = 0;
    std::u16string name;
};

// FindFirstFileW/FindNextFileW/FindClose. The pattern is a folder path followed by a
// last part with "*" and "?" wildcards ("*.*" matches every name, as on Win32; the
// pattern "*.exe" matches the files the user may execute, and every folder).
// Matching ignores case. "." and ".." are reported first, as the host would. Host
// names containing a backslash are never reported.
class FindHandle
{
public:
    FindHandle();
    ~FindHandle();
    FindHandle(FindHandle&&) noexcept;
    FindHandle& operator=(FindHandle&&) noexcept;
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;

    [[nodiscard]] bool IsValid() const;
    void Close();

    struct State;
    std::unique_ptr<State> state;
};

// How much a listing reports of each entry. KindOnly fills only the name and whether
// it is a folder (and a link), without asking the file system about every entry when the
// folder listing already tells; sizes, times and the read-only bit are then not set.
enum class FindDetail { Full, KindOnly };
// The order of a listing: Stable (".", "..", then the names in code-unit order, the
// same on every run) or Host (as the file system gives them, "." and ".." anywhere),
// for a caller that sorts the entries its own way anyway.
enum class FindOrder { Stable, Host };

// Invalid handle and ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when nothing matches.
[[nodiscard]] FindHandle FindFirstFile(std::u16string_view pattern, FindData* data,
    FindDetail detail = FindDetail::Full, FindOrder order = FindOrder::Stable);
// False with ERROR_NO_MORE_FILES at the end.
[[nodiscard]] bool FindNextFile(FindHandle& handle, FindData* data);
// The names of the entries a listing is still to report that the folder listing itself
// says are folders (not links, not entries of an unknown type), in the order they are
// to be reported: for a walk that lists them ahead of entering them.
using ListedFolderVisitor = void (*)(void* context, std::u16string_view name);
void VisitListedFolders(const FindHandle& handle, ListedFolderVisitor visit, void* context);
// How many entries a listing holds still to report (what it costs in memory).
[[nodiscard]] size_t ListedEntryCount(const FindHandle& handle);
template <typename Visit> void VisitListedFolders(const FindHandle& handle, Visit&& visit)
{
    VisitListedFolders(
        handle,
        [](void* context, std::u16string_view name) {
            (*static_cast<std::remove_reference_t<Visit>*>(context))(name);
        },
        const_cast<void*>(static_cast<const void*>(&visit)));
}
// Every entry the pattern finds, as FindFirstFile with FindDetail::KindOnly and
// FindOrder::Host reports them, handed to `visit` one by one while the folder is read
// (no entry is kept): the name and the attributes (only the kind for a plain file or
// folder). "." and ".." are left out. `visit` returns false to stop. False (with the
// error FindFirstFile would give) only when the folder cannot be listed; an empty folder
// lists nothing and succeeds.
using FolderEntryVisitor = bool (*)(void* context, std::u16string_view name, uint32_t attributes);
[[nodiscard]] bool ListFolderEntries(
    std::u16string_view pattern, FolderEntryVisitor visit, void* context);
template <typename Visit>
[[nodiscard]] bool ListFolderEntries(std::u16string_view pattern, Visit&& visit)
{
    return ListFolderEntries(
        pattern,
        [](void* context, std::u16string_view name, uint32_t attributes) {
            return (*static_cast<std::remove_reference_t<Visit>*>(context))(name, attributes);
        },
        const_cast<void*>(static_cast<const void*>(&visit)));
}
// What a full listing reports of one entry (attributes, times, size, name), for an entry
// listed with FindDetail::KindOnly whose details are wanted later: the same rules (a
// link reported as its target, with FILE_ATTRIBUTE_REPARSE_POINT). False (with the last
// error) when the entry is gone or is a dangling link, which a listing would not report.
[[nodiscard]] bool GetEntryDetails(std::u16string_view path, FindData* data);
