// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/CryptedMemoNote.h"

#include <new>

#include "crypt/KeyCache.h"
#include "crypt/PasswordManager.h"
#include "messages/MessageIds.h"
#include "messages/Notice.h"
#include "platform/LastError.h"
#include "platform/Ports.h"
#include "store/FinishedSuccessor.h"
#include "store/NoteFileNaming.h"
#include "store/NoteFileState.h"
#include "store/NoteFileWriter.h"
#include "store/NotePassword.h"
#include "store/NoteRoot.h"
#include "store/PlainMemoNote.h"
#include "store/Repository.h"
#include "store/StorePath.h"
#include "text/CodePageText.h"

// Reads, writes and converts notes kept as password-encrypted files. Both read methods go through
// ReadBody, and Decrypt starts from the same path, so a fingerprint question or a wrong password
// is handled alike in all three. SaveData is stricter: a mismatch ends it without a question.
// Decrypt returns a plain note whose file is already on disk and does not itself remove the
// encrypted one.
std::unique_ptr<MemoNote> CryptedMemoNote::GetNewInstance() const
{
    return MakeNote<CryptedMemoNote>();
}

SecureAString CryptedMemoNote::GetMemoBodyA(PasswordManager* passwordManager) const
{
    return ReadBody(passwordManager, nullptr);
}

SecureAString CryptedMemoNote::ReadMemoBodyA(
    PasswordManager* passwordManager, NoteFileState& state) const
{
    return ReadBody(passwordManager, &state);
}

SecureAString CryptedMemoNote::ReadBody(
    PasswordManager* passwordManager, NoteFileState* state) const
{
    std::u16string fullPath = GetFullPath();
    const char* password = ObtainPassword(passwordManager, false);
    if (!password)
        return {};
    bool forgetAfterUse = false;
    KeyCache& keys = passwordManager->Keys();
    if (!PasswordMatchesFingerprint(password, keys)) {
        if (!ConfirmPasswordMismatch(nullptr)) {
            ForgetPassword(passwordManager);
            SetLastError(ERROR_CANCELLED);
            return {};
        }
        // The person accepted the mismatch, so the password serves this one read and is then
        // dropped, whether or not decryption succeeds.
        forgetAfterUse = true;
    }
    SecureAString bytes;
    if (!state) {
        bytes = LoadCipherFile(password, fullPath, keys);
    } else {
        // The file is read once and decrypted from that image, so `state` belongs to the same read
        // as the returned bytes. A failed read leaves `bytes` null and takes the error path below.
        SecureAString image;
        if (ReadNoteFile(fullPath, image, *state))
            bytes = DecryptCipherImage(password, image.View(), keys);
    }
    if (bytes.IsNull()) {
        // Only a wrong password is forgotten: a damaged file says nothing about it, and
        // forgetting would ask again for every note of a folder with one bad file.
        ErrorCode error = GetLastError();
        if (error == ERROR_INVALID_PASSWORD || forgetAfterUse)
            ForgetPassword(passwordManager);
        // Puts back the error saved before ForgetPassword, so the caller learns why the read
        // failed whatever that call did to it.
        SetLastError(error);
        return {};
    }
    if (forgetAfterUse)
        ForgetPassword(passwordManager);
    return bytes;
}

bool CryptedMemoNote::SaveData(
    PasswordManager* passwordManager, std::string_view bytes, std::u16string_view fullPath)
{
    const char* password = ObtainPassword(passwordManager, true);
    if (!password)
        return false;
    if (!PasswordMatchesFingerprint(password, passwordManager->Keys())) {
        PostNotice(Notice { kMsgMismatch, kMsgMismatchCaption, {}, {}, MB_OK | MB_ICONWARNING });
        ForgetPassword(passwordManager);
        SetLastError(ERROR_INVALID_PASSWORD);
        return false;
    }
    // Reached only with a password that matches the fingerprint; both earlier exits leave the file
    // at `fullPath` untouched.
    return StoreCipherFile(password, bytes, fullPath, passwordManager->Keys());
}

std::unique_ptr<MemoNote> CryptedMemoNote::Decrypt(PasswordManager* passwordManager,
    std::u16string& headline, FolderFlush folderFlush, const PendingRemovals* run) const
{
    // The decrypted bytes are written as they are; only the first line is converted,
    // to name the new file.
    SecureAString bytes = GetMemoBodyA(passwordManager);
    SecureWString text;
    if (bytes.IsNull() || !ToWideFirstLine(bytes.View(), text))
        return nullptr;
    const std::u16string& path = GetMemoPath();
    std::u16string_view prefix = FolderPrefix(path);

    std::u16string base;
    // With keepTitle the base name comes from the old path alone; otherwise the decrypted first
    // line is used as well.
    bool named = Repository::Instance().Options().keepTitle
        ? GetHeadlineFromPath(path, base)
        : GetHeadlineForNewName(text.View(), path, base);
    if (!named)
        return nullptr;
    std::unique_ptr<MemoNote> plain = MakeNote<PlainMemoNote>();
    UniqueFileName name;
    // Written already by a run that stopped before this note went: only that is left.
    if (plain
        && FindFinishedSuccessor(NoteRootFolder(), prefix, base, kPlainExtension, bytes.View(),
            nullptr, nullptr, run, name)) {
        // Nothing is written on this branch: the new note is only pointed at the file already
        // found.
        if (!plain->SetMemoPath(name.relativePath))
            return nullptr;
        headline = std::move(name.headline);
        return plain;
    }
    FreeNameRequest request { NoteRootFolder(), prefix, base, kPlainExtension, {}, {},
        folderFlush };
    // The order matters: `plain` is tested before it is dereferenced, and PlaceUnderFreeName must
    // fill `name` before its path can be set.
    if (!plain
        || !NoteFileWriter::PlaceUnderFreeName(*plain, passwordManager, bytes.View(), request, name)
        || !plain->SetMemoPath(name.relativePath))
        return nullptr;
    // Moved only after every step succeeded, so a null result leaves the caller's headline
    // unchanged.
    headline = std::move(name.headline);
    return plain;
}
