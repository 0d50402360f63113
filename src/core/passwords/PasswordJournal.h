// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal of a password change in progress: a small file in the program folder
// that names the root folder and the check values of the old and the new password. It
// is written before the first note is re-encrypted and removed after the new
// fingerprint is stored, so a change stopped by a crash, a kill or Cancel is seen (and
// can be finished) on the next start or the next change. It holds no password and no
// note text.
//
// File: UTF-8 text, four lines each ended by "\n":
//   Vellu password change 1
//   root=<the root folder, device path; a Linux path is read as well>
//   old=<66 hex digits: the fingerprint of the current password>
//   new=<66 hex digits: the fingerprint of the new password>
// A change that writes XC01 notes keeps XC01 check values instead, so that the journal
// tests a guess no faster than those notes do (one Argon2id derivation, not one MD5):
//   Vellu password change 2
//   root=<as above>
//   old=<120 hex digits: the XC01 check value of the current password>
//   new=<120 hex digits: the XC01 check value of the new password (its notes' salt)>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crypt/Fingerprint.h"
#include "crypt/Xc01Check.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

struct PasswordJournal
{
    std::u16string root; // device path, no trailing backslash
    // Which pair below holds the check values: the XC01 ones (version 2) or the
    // fingerprints (version 1).
    bool xc01 = false;
    FingerprintBytes oldFingerprint {};
    FingerprintBytes newFingerprint {};
    Xc01CheckBytes oldCheck {};
    Xc01CheckBytes newCheck {};
};

// ProgramFolder() + "PasswordChange.journal".
[[nodiscard]] std::u16string PasswordJournalPath();

// The file's bytes, and back. Parsing refuses anything but the exact layout above
// (ERROR_INVALID_DATA).
[[nodiscard]] std::string FormatPasswordJournal(const PasswordJournal& journal);
[[nodiscard]] bool ParsePasswordJournal(std::string_view bytes, PasswordJournal& out);

// Writes the journal whole and durably (staged, flushed, renamed into place). False with
// the file system's error; an old journal is then left as it was.
[[nodiscard]] bool WritePasswordJournal(const PasswordJournal& journal);
// The journal of an unfinished change: nothing (ERROR_FILE_NOT_FOUND) when no change is
// pending; nothing with ERROR_INVALID_DATA when the file is damaged.
[[nodiscard]] std::optional<PasswordJournal> ReadPasswordJournal();
// One password change at a time, in any process: held while the returned holder (or a
// copy) lives, taken before the journal is read and kept until the change ends; a second
// call in the same process shares the hold (PasswordChange::Run takes it too). Null with
// VELLU_ERR_PASSWORD_CHANGE_RUNNING when another process holds it.
inline constexpr ErrorCode VELLU_ERR_PASSWORD_CHANGE_RUNNING = 0x25000001;
[[nodiscard]] std::shared_ptr<const FileHandle> TryLockPasswordChange();

// Removes the journal; true when none is left.
[[nodiscard]] bool RemovePasswordJournal();
