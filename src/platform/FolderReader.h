// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder held open by descriptor while a walk goes through it, so that the files
// in it are opened by their name alone: the system resolves one name instead of the
// whole path for every file. Only reads; a caller that cannot get one (the folder is
// gone, too many are open) reads by full path instead, and so does a caller whose read
// here fails: the full-path read then reports the failure as it always has.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/SecureString.h"
#include "platform/Time.h"

class FolderReader
{
public:
    // What a full folder listing reports of a file (a link: of its target).
    struct Details
    {
        FILETIME lastWriteTime {};
        FILETIME creationTime {};
        uint64_t size = 0;
    };

    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // The folder at a device path, or null. At most a bounded number are open at a
    // time across the process, so that a walk over many small folders keeps
    // descriptors for everything else.
    [[nodiscard]] static std::shared_ptr<const FolderReader> Open(std::u16string_view folderPath);

    // Reads the whole regular file `name` (one device-form name, no backslash) of this
    // folder into `text`, following a link: as many bytes as the file had when opened,
    // fewer when it shrank meanwhile, NUL-terminated. `details`, when given, gets what
    // a listing reports of it. False for anything else (not there, not a regular
    // file, too large for memory, a read error): the caller then reads the ordinary
    // way. `text` is reused (its old contents overwritten), never wiped here.
    [[nodiscard]] bool ReadWhole(
        std::u16string_view name, SecureAString& text, Details* details = nullptr) const;

    // Which file an open descriptor is (the same for every open of one file).
    struct FileId
    {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const FileId&) const = default;
    };

    // Opens the regular file `name` of this folder for reading, following a link, for a
    // caller that reads it in parts (ReadAt); `size` gets its size, `details` (when
    // given) what a listing reports and `id` which file it is. -1 for anything else; the
    // caller closes the file (CloseFile).
    [[nodiscard]] int OpenRegular(std::u16string_view name, uint64_t& size,
        Details* details = nullptr, FileId* id = nullptr) const;
    // Reads up to `count` bytes at `offset` of an open file into `out`; the bytes read
    // (fewer only at the file's end), or -1 on a read error.
    [[nodiscard]] static int64_t ReadAt(int fd, uint64_t offset, char* out, size_t count);
    // Closes a file OpenRegular opened.
    static void CloseFile(int fd);

    // Gives the calling thread a descriptor table of its own, empty, for a thread that
    // only reads files it opens and closes itself: its opens and closes then no longer
    // wait for the table every other thread shares (which limits parallel readers),
    // and it opens each folder it reads in once, on its own. False where the system
    // cannot; the thread then goes on with the shared table.
    static bool UsePrivateDescriptors();

private:
    FolderReader(int descriptor, std::string hostPath, uint64_t serial)
        : m_descriptor(descriptor)
        , m_hostPath(std::move(hostPath))
        , m_serial(serial)
    { }

    // This folder's descriptor in the calling thread's table; -1 when it cannot be had.
    [[nodiscard]] int Descriptor() const;

    int m_descriptor;
    std::string m_hostPath;
    uint64_t m_serial; // tells folders apart in a thread's own table
};
