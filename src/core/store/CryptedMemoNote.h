// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ".chi" or ".chs" note: the note's code-page bytes inside a "BF01" cipher file.
// Reading and writing take the password from the password manager (which may ask the
// person) and check it against the registered fingerprint first.
#include "store/MemoNote.h"

class CryptedMemoNote : public MemoNote
{
public:
    [[nodiscard]] std::unique_ptr<MemoNote> GetNewInstance() const override;
    [[nodiscard]] std::u16string_view GetExtension() const override { return u".chi"; }
    [[nodiscard]] int GetMemoIcon() const override { return 3; }
    // A cancelled prompt, a refused fingerprint question (ConfirmPasswordMismatch) or a
    // wrong password give a null holder; the last two make the password manager forget
    // the password.
    [[nodiscard]] SecureAString GetMemoBodyA(PasswordManager* passwordManager) const override;
    [[nodiscard]] SecureAString ReadMemoBodyA(
        PasswordManager* passwordManager, NoteFileState& state) const override;
    // Asks for the password with confirmation when none is held; a fingerprint mismatch
    // fails (ERROR_INVALID_PASSWORD) without touching the file and posts the notice
    // "Password doesn't match.".
    [[nodiscard]] bool SaveData(PasswordManager* passwordManager, std::string_view bytes,
        std::u16string_view fullPath) override;
    [[nodiscard]] std::unique_ptr<MemoNote> Decrypt(PasswordManager* passwordManager,
        std::u16string& headline, FolderFlush folderFlush,
        const PendingRemovals* run) const override;
    [[nodiscard]] bool IsEncrypted() const override { return true; }

private:
    // GetMemoBodyA, with the state of the file read when `state` is given.
    [[nodiscard]] SecureAString ReadBody(
        PasswordManager* passwordManager, NoteFileState* state) const;
};
