// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one entry point for every change of the note store. Items are named by URIs
// ("vellu://default/..."); the repository turns them into files below the root folder
// it was opened with. The process-wide instance is Repository::Instance().
//
// Every operation returns false with the last error set: a platform code, the
// cipher's, or one of the repository's own codes below. Before Init (or after
// ResetForTests) every operation fails with ERROR_INVALID_FUNCTION.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crypt/Fingerprint.h"
#include "crypt/NoteCipher.h"
#include "crypt/Xc01Check.h"

#include "platform/LastError.h"
#include "store/URIOption.h"

class NoteURI;
class PasswordManager;
class RepositoryImpl;
struct SaveReport;

// A random-named encrypted note cannot be renamed (callers treat it as nothing to do).
inline constexpr ErrorCode VELLU_ERR_RANDOM_NAME_RENAME = 0x21000001;
// No password was obtained for encrypting or decrypting a folder.
inline constexpr ErrorCode VELLU_ERR_NO_PASSWORD = 0x21000002;
// A note was encrypted or decrypted, but its old file could not be deleted.
inline constexpr ErrorCode VELLU_ERR_OLD_FILE_NOT_DELETED = 0x22000001;
// An item is neither a note nor a folder (or the destination is not a folder).
inline constexpr ErrorCode VELLU_ERR_NOT_NOTE_OR_FOLDER = 0x24000001;
// A folder holds a file that is not a note (delete), or some notes of a folder failed
// (encrypt, decrypt).
inline constexpr ErrorCode VELLU_ERR_FOLDER_HAS_OTHER_FILES = 0x24000002;
inline constexpr ErrorCode VELLU_ERR_SOME_NOTES_FAILED = 0x24000002;
// The destination folder lies inside the source folder (copy, move); a note file could
// not be deleted (folder delete).
inline constexpr ErrorCode VELLU_ERR_DESTINATION_INSIDE_SOURCE = 0x24000003;
inline constexpr ErrorCode VELLU_ERR_REMOVE_FILE = 0x24000003;
// A folder could not be removed.
inline constexpr ErrorCode VELLU_ERR_REMOVE_DIRECTORY = 0x24000004;

// The settings the repository is opened with, never re-read after Init: the caller
// copies them from its settings, so the store needs no settings of its own.
struct RepositoryOptions
{
    uint32_t keepTitle = 0; // "KeepTitle"
    uint32_t keepCaret = 0; // "KeepCaret"
    uint32_t useSafeFileName = 0; // "UseSafeFileName"
    // The registered password fingerprint ("FingerPrint"); none: every password is taken.
    std::optional<std::array<uint8_t, kFingerprintSize>> fingerprint {};
    // The format notes are encrypted in; both are read whatever it is.
    CipherFormat cipherFormat = CipherFormat::Bf01;
    // The password's XC01 check value ("FingerPrintXC01"): its salt and limits are the
    // ones new notes get. None: the notes of a session share a salt made for it.
    std::optional<Xc01CheckBytes> xc01Check {};
};

// What the facade shares with its implementation: the options and the password
// manager, seen by the implementation through a pointer.
struct RepositoryContext
{
    RepositoryOptions options;
    PasswordManager* passwordManager = nullptr;
};

class Repository
{
public:
    static Repository& Instance();
    // Back to the state at construction: no storage, options zero, no password manager.
    void ResetForTests();

    Repository();
    ~Repository();
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;

    // Opens the store below `rootFolder` (trailing backslashes are dropped). Opening
    // again replaces the previous store (after the property sheet changed the root).
    [[nodiscard]] bool Init(std::u16string_view rootFolder, const RepositoryOptions& options);
    // The password manager that encrypted notes use (owned by the main frame).
    void SetPasswordManager(PasswordManager* passwordManager);
    [[nodiscard]] PasswordManager* GetPasswordManager() const { return m_context.passwordManager; }
    [[nodiscard]] const RepositoryOptions& Options() const { return m_context.options; }
    // Registering or changing the password replaces the fingerprint the open store checks
    // passwords against (the other options stay as opened).
    void SetFingerprint(const std::array<uint8_t, kFingerprintSize>& fingerprint)
    {
        m_context.options.fingerprint = fingerprint;
    }
    // The same for the XC01 check value (none: removed) and the format chosen.
    void SetXc01Check(const std::optional<Xc01CheckBytes>& check)
    {
        m_context.options.xc01Check = check;
    }
    void SetCipherFormat(CipherFormat format) { m_context.options.cipherFormat = format; }
    // Drops the BF01 check value once only XC01 notes are left.
    void ClearFingerprint() { m_context.options.fingerprint.reset(); }
    [[nodiscard]] bool IsOpen() const { return m_impl != nullptr; }
    // The root folder the store was opened with (no trailing backslash).
    [[nodiscard]] std::u16string_view RootFolder() const { return m_root; }

    // Saves `text`: in place (through a backup, never losing the old content) when the
    // headline keeps its stem, when keep title is on or the name is random; otherwise
    // under a new free name after which the old file is deleted. `newURI` and
    // `headline` are the note's URI and headline afterwards. With `report` the save keeps
    // a file another program put in the note's place since report->expected, and says
    // what it kept and what it could not remove (SaveReport.h).
    [[nodiscard]] bool Update(const NoteURI& uri, std::u16string_view text, NoteURI& newURI,
        std::u16string& headline, SaveReport* report = nullptr);
    // Stores `text` as a new note: at the URI's name, or, when that is taken (also by
    // another program at the same moment), under the next free number (a random name
    // draws again). Never writes over an existing file. `newURI` and `headline` are the
    // note's afterwards.
    [[nodiscard]] bool Create(
        const NoteURI& uri, std::u16string_view text, NoteURI& newURI, std::u16string& headline);
    // The address of a new note in `folder` holding `text`, for Create: of the template's
    // type (plain without one), named after the text's first line (the template's name
    // when that line holds bytes the code page could not decode) with the next free
    // number. The one naming of new notes, the window's and vellu-cli's; nothing is
    // written. `headline` is the name's.
    [[nodiscard]] bool NameNewNote(const NoteURI& folder, std::u16string_view text,
        const NoteURI* templateNote, NoteURI& uri, std::u16string& headline) const;
    // Creates the folder `name` in the folder `parent`. A name that is empty, "." or
    // "..", or holds "\" or "/": ERROR_INVALID_NAME; an existing one: ERROR_ALREADY_EXISTS.
    [[nodiscard]] bool CreateFolder(
        const NoteURI& parent, std::u16string_view name, NoteURI& newURI);
    // Copies the file at `sourcePath` (a full path, from outside the store) into `folder`
    // as `name`; an existing note of that name is kept (ERROR_FILE_EXISTS).
    [[nodiscard]] bool CopyFileInto(
        std::u16string_view sourcePath, const NoteURI& folder, std::u16string_view name);
    // A note: wiped and deleted with its caret file. A folder: everything in it, as long
    // as it holds only note and caret files (0x24000002 / 0x24000003 / 0x24000004).
    // With URIOption::kToTrash the note (as it is on disk, an encrypted one still
    // encrypted) or the whole folder goes to the desktop trash instead and
    // option.trashed says where; ERROR_NOT_SUPPORTED: the file system has no trash.
    [[nodiscard]] bool Delete(const NoteURI& uri, URIOption& option);
    // Puts back an item Delete moved to the trash. ERROR_ALREADY_EXISTS when its place
    // was taken meanwhile; ERROR_INVALID_PARAMETER for an entry outside this store.
    [[nodiscard]] bool Restore(const TrashEntry& trashed);
    // Copies a note or a folder into the folder `destination`. For a note newURI and
    // newHeadline are set. Into itself or a folder below it: 0x24000003.
    [[nodiscard]] bool Copy(const NoteURI& source, const NoteURI& destination, URIOption& option);
    // Moves a folder into `destination`; for a note it succeeds and does nothing.
    [[nodiscard]] bool Move(const NoteURI& source, const NoteURI& destination, URIOption& option);
    // Renames a note (forbidden characters dropped, extension kept, no numbering;
    // newURI set) or a folder. An empty name: ERROR_NO_DATA. A folder name that holds
    // "\" or "/" or is "." or "..": ERROR_INVALID_NAME.
    [[nodiscard]] bool Rename(const NoteURI& uri, std::u16string_view newName, URIOption& option);
    // The display headline: a ".chs" note's first line (decrypting it), another note's
    // file name without extension, a folder's name, "[root]" for the root.
    [[nodiscard]] bool GetHeadline(const NoteURI& uri, std::u16string& headline);
    // GetHeadline of an item a folder listing found, when its name alone gives it (a view
    // into `name`, no URI needed); false when the note must be read (or no store is open):
    // then GetHeadline answers.
    [[nodiscard]] bool HeadlineOfName(
        std::u16string_view name, bool isFolder, std::u16string_view& headline) const;
    // Fills the fields that option.flags ask for. Always true.
    [[nodiscard]] bool GetOption(const NoteURI& uri, URIOption& option);
    // With kEncryption: encrypts (isEncrypted true) or decrypts a note, or every note
    // below a folder. Without it: true, nothing done.
    [[nodiscard]] bool SetOption(const NoteURI& uri, URIOption& option);
    // Root folder + the URI's path with backslashes (a folder's ends in a backslash).
    [[nodiscard]] bool GetPhysicalPath(const NoteURI& uri, std::u16string& path);

    // The caret position kept for a note in its caret file (NoteFileNaming.h): saved as a
    // note is (staged, then put in place), loaded as it was saved (0 when none).
    [[nodiscard]] bool SaveCaretPos(const NoteURI& note, int32_t position);
    [[nodiscard]] bool LoadCaretPos(const NoteURI& note, int32_t& position);

    // GetOption with kEncryption: the item's isEncrypted.
    [[nodiscard]] bool IsEncrypted(const NoteURI& uri);
    // The folder new items go into: the URI itself for a folder, else its parent.
    [[nodiscard]] bool GetAttachURI(const NoteURI& selected, NoteURI& folder);

private:
    [[nodiscard]] bool CheckOpen() const;

    RepositoryContext m_context;
    std::u16string m_root;
    std::unique_ptr<RepositoryImpl> m_impl;
};
