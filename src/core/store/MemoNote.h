// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One note file below the root folder. A note object holds only the note's relative
// path (backslashes, no leading backslash); every read and write goes to the file, so
// objects are made for one operation and dropped after it. Full paths are the root
// folder ("TopDir") + "\" + the relative path.
//
// Failures return false / null / a null holder and leave the last error: the
// platform's code, the cipher's (ERROR_INVALID_PASSWORD for a wrong password,
// ERROR_INVALID_DATA for a damaged file) or ERROR_INVALID_FUNCTION for an operation
// the note kind does not have.
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/SecureString.h"

class PasswordManager;
class PendingRemovals;
struct NoteFileState;

class MemoNote
{
public:
    MemoNote() = default;
    MemoNote(const MemoNote&) = delete;
    MemoNote& operator=(const MemoNote&) = delete;
    virtual ~MemoNote();

    // A new empty note of the same class (no path until SetMemoPath).
    [[nodiscard]] virtual std::unique_ptr<MemoNote> GetNewInstance() const = 0;
    // ".txt" or ".chi" (also for a random-named ".chs" note).
    [[nodiscard]] virtual std::u16string_view GetExtension() const = 0;
    // Image index in the tree: 2 plain, 3 encrypted.
    [[nodiscard]] virtual int GetMemoIcon() const = 0;

    // The note's text as UTF-16 (GetMemoBodyA converted, up to its first NUL). A null
    // holder on failure; an empty note gives an empty, non-null holder.
    [[nodiscard]] virtual SecureWString GetMemoBody(PasswordManager* passwordManager) const;
    // The note's text in the system code page, without terminator in Length().
    [[nodiscard]] virtual SecureAString GetMemoBodyA(PasswordManager* passwordManager) const;
    // GetMemoBodyA, and in `state` the state of exactly the file the text came from (see
    // ReadNoteFile): what another program writes meanwhile cannot pass for what was read.
    [[nodiscard]] virtual SecureAString ReadMemoBodyA(
        PasswordManager* passwordManager, NoteFileState& state) const;
    // Writes `bytes` (code-page text, no terminator) as the whole content of `fullPath`
    // and flushes it. The note's own path is not used, so a note can be written under a
    // new name first.
    [[nodiscard]] virtual bool SaveData(
        PasswordManager* passwordManager, std::string_view bytes, std::u16string_view fullPath);
    // Encrypted notes only: writes a plain ".txt" copy under a free name and returns it;
    // `headline` gets its (numbered) headline. The encrypted file is left as it was.
    // With FolderFlush::Later the caller flushes the copy's folder (NoteFileWriter::Place).
    // `run` (may be null): the folder walk it is part of, whose successors are no one
    // else's.
    [[nodiscard]] virtual std::unique_ptr<MemoNote> Decrypt(PasswordManager* passwordManager,
        std::u16string& headline, FolderFlush folderFlush, const PendingRemovals* run) const;
    // Deletes the caret file (ignoring failure), then overwrites the note file with
    // zeros and deletes it (WipeAndDeleteFile).
    [[nodiscard]] bool DeleteMemoData(bool* textKeptElsewhere = nullptr) const;
    [[nodiscard]] virtual bool IsEncrypted() const { return false; }

    // Replaces the relative path. False (ERROR_NOT_ENOUGH_MEMORY) when memory runs out.
    [[nodiscard]] bool SetMemoPath(std::u16string_view relativePath);
    [[nodiscard]] const std::u16string& GetMemoPath() const { return m_path; }
    [[nodiscard]] bool HasMemoPath() const { return m_hasPath; }
    // Root folder + "\" + relative path.
    [[nodiscard]] std::u16string GetFullPath() const;
    // "vellu://default/" + the relative path with slashes.
    [[nodiscard]] std::u16string GetURI() const;

protected:
    // A new note of class `Note`; null (ERROR_NOT_ENOUGH_MEMORY) when memory runs out.
    template <typename Note> [[nodiscard]] static std::unique_ptr<MemoNote> MakeNote()
    {
        try {
            return std::make_unique<Note>();
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }

private:
    std::u16string m_path;
    bool m_hasPath = false;
};

// The longest relative path a note can be made from.
inline constexpr size_t kMaxNotePathChars = 259;

// Chooses the class by the name's kind: plain note -> PlainMemoNote, encrypted note
// -> CryptedMemoNote. A name of no kind, or a caret file, succeeds with `note` null.
// A path longer than kMaxNotePathChars fails (ERROR_FILENAME_EXCED_RANGE).
[[nodiscard]] bool MemoNoteFromPath(
    std::u16string_view relativePath, std::unique_ptr<MemoNote>& note);
// The note a "vellu://default/..." URI names; null for a folder URI, another
// repository, or a name of no kind.
[[nodiscard]] std::unique_ptr<MemoNote> MemoNoteFromURI(std::u16string_view uri);

// Makes the file private, moves it aside under a hidden staging name (WipeAsidePath),
// overwrites its whole content with zeros (large blocks, one flush) and deletes it there.
// A read-only file is refused (ERROR_ACCESS_DENIED) and left where it was. A file with
// another name (a hard link) is never overwritten: only this name goes, and
// `textKeptElsewhere` says so; a link or anything but a regular file loses only its
// name too. A wipe that fails before a byte was written puts the file back; one that
// fails later leaves it under the hidden name, where the next cleaning wipes it, so that
// a note's name never holds zeros. The result is the delete's.
[[nodiscard]] bool WipeAndDeleteFile(
    std::u16string_view fullPath, bool* textKeptElsewhere = nullptr);
