// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether another program changed a note file since the window loaded it. The window
// remembers the file's identity (device, inode, size, modification time in
// nanoseconds) and a hash of its bytes; identities that differ are settled by the
// hash, so a file rewritten with the same bytes (a sync tool touching it) is no change.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileState.h"
#include "platform/SecureString.h"

struct NoteFileState
{
    bool exists = false;
    FileIdentity identity;
    uint64_t hash = 0;

    friend bool operator==(const NoteFileState&, const NoteFileState&) = default;
};

enum class DiskChange {
    None, // the file is as loaded
    Changed, // other bytes under the same name
    Vanished, // gone, nothing in its place
    Replaced, // gone, and its encrypted (or decrypted) twin is there instead
};

struct DiskCheck
{
    DiskChange change = DiskChange::None;
    NoteFileState now; // the file as it is
    std::u16string twinPath; // Replaced: the twin's relative path
};

// Reads the whole note file at `fullPath` into `bytes` through one descriptor and gives
// the state of exactly the file read: its identity from that descriptor (taken before the
// read, so that a write meanwhile shows as a change) and the hash of the bytes read. False
// when it cannot be opened or read (ERROR_NOT_ENOUGH_MEMORY for a file of 2 GB or more).
[[nodiscard]] bool ReadNoteFile(
    std::u16string_view fullPath, SecureAString& bytes, NoteFileState& state);

// The state of the note file at `fullPath` now; a missing file gives exists = false.
// False only when the file is there but cannot be read.
[[nodiscard]] bool CaptureNoteFileState(std::u16string_view fullPath, NoteFileState& state);

// Whether the file at `path` is the one whose state was taken: the same identity, or (a
// sync tool that rewrote it) the same bytes. A file that cannot be read is not. The last
// error is left as it was.
[[nodiscard]] bool IsFileAsRead(std::u16string_view path, const NoteFileState& expected);

// Compares the note at `relativePath` below `rootFolder` with what was loaded. A file
// that cannot be read counts as changed.
[[nodiscard]] DiskCheck CheckNoteFile(
    std::u16string_view rootFolder, std::u16string_view relativePath, const NoteFileState& loaded);
