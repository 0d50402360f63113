// SPDX-License-Identifier: GPL-3.0-or-later
#include "passwords/PasswordChange.h"

#include <new>

#include "crypt/LockedSecret.h"
#include "settings/Property.h"
#include "store/DirectoryScanner.h"
#include "store/MemoNote.h"
#include "store/NoteFileNaming.h"
#include "store/NoteFileState.h"
#include "store/NoteFileWriter.h"
#include "store/NotePassword.h"
#include "store/Repository.h"
#include "store/StorePath.h"

namespace {

// The root with one trailing backslash: what a note's relative path is appended to.
std::u16string RootPrefix(std::u16string_view root)
{
    return WithoutTrailingBackslashes(root) + u'\\';
}

class EncryptedNoteFinder : public DirectoryScanner
{
public:
    explicit EncryptedNoteFinder(size_t prefixLength)
        : m_prefixLength(prefixLength)
    { }
    std::vector<std::u16string> notes;

protected:
    void FoundFile(std::u16string_view name) override
    {
        if (GetNoteFileKind(name) == NOTE_FILE_ENCRYPTED)
            notes.push_back(GetPath().substr(m_prefixLength));
    }

private:
    size_t m_prefixLength;
};

// Whether the cipher file at `fullPath` opens with `password`.
bool OpensWith(std::u16string_view fullPath, std::string_view password, KeyCache& keys)
{
    return !LoadNoteCipherFile(fullPath, password, keys).IsNull();
}

bool AnyOpensWith(
    std::u16string_view root, const std::vector<std::u16string>& notes, std::string_view password)
{
    std::u16string prefix = RootPrefix(root);
    KeyCache keys;
    for (const std::u16string& note : notes)
        if (OpensWith(prefix + note, password, keys))
            return true;
    return false;
}

// Whether every one of `notes` is an XC01 file now.
bool AllXc01(std::u16string_view root, const std::vector<std::u16string>& notes)
{
    std::u16string prefix = RootPrefix(root);
    for (const std::u16string& note : notes)
        if (!IsXc01File(prefix + note))
            return false;
    return true;
}

// The XC01 check value of `password` (code-page bytes) with a fresh salt.
bool MakeXc01CheckFor(std::string_view password, KeyCache& keys, Xc01Params& params,
    Xc01CheckBytes& check, uint32_t opsLimit = kXc01DefaultOps,
    uint32_t memLimitKiB = kXc01DefaultMemKiB)
{
    SecureAString utf8 = PasswordAsUtf8(password);
    if (utf8.IsNull())
        return false;
    params = NewXc01Params();
    params.opsLimit = opsLimit;
    params.memLimitKiB = memLimitKiB;
    return MakeXc01Check(utf8.View(), params, keys, check);
}

// Writes a note's text encrypted with a given password: the note writer's staged save
// with the cipher step of an encrypted note, but neither the password manager nor the
// registered fingerprint (which is the old one until the change ends).
class RekeyedNote final : public MemoNote
{
public:
    RekeyedNote(const char* password, CipherFormat format, const Xc01Params& params, KeyCache& keys)
        : m_password(password)
        , m_format(format)
        , m_params(params)
        , m_keys(keys)
    { }
    [[nodiscard]] std::unique_ptr<MemoNote> GetNewInstance() const override
    {
        try {
            return std::make_unique<RekeyedNote>(m_password, m_format, m_params, m_keys);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    [[nodiscard]] std::u16string_view GetExtension() const override { return kCryptedExtension; }
    [[nodiscard]] int GetMemoIcon() const override { return 3; }
    [[nodiscard]] bool IsEncrypted() const override { return true; }
    [[nodiscard]] bool SaveData(
        PasswordManager*, std::string_view bytes, std::u16string_view fullPath) override
    {
        return StoreNoteCipherFile(bytes, fullPath, m_password, m_format, m_params, m_keys);
    }

private:
    const char* m_password;
    CipherFormat m_format;
    Xc01Params m_params;
    KeyCache& m_keys;
};

// The settings and the open store check passwords against the new fingerprint.
void TakeFingerprint(const CheckValueHolders& holders, const FingerprintBytes& fingerprint)
{
    holders.settings.fingerprint = fingerprint;
    holders.settings.fingerprintPresent = true;
    holders.store.SetFingerprint(fingerprint);
}

void TakeXc01Check(const CheckValueHolders& holders, const Xc01CheckBytes& check)
{
    holders.settings.xc01Check = check;
    holders.settings.xc01CheckPresent = true;
    holders.store.SetXc01Check(check);
}

// The BF01 check value is gone from the settings and the open store.
void DropFingerprint(const CheckValueHolders& holders)
{
    holders.settings.fingerprint.fill(0);
    holders.settings.fingerprintPresent = false;
    holders.store.ClearFingerprint();
}

} // namespace

std::vector<std::u16string> FindEncryptedNotes(std::u16string_view root, ErrorCode* walkError)
{
    if (walkError)
        *walkError = ERROR_SUCCESS;
    std::u16string prefix = RootPrefix(root);
    EncryptedNoteFinder finder(prefix.size());
    if (!finder.Init(prefix, 0)) {
        if (walkError)
            *walkError = GetLastError();
        return {};
    }
    if (!finder.Scan() && walkError)
        *walkError = finder.WalkError() != ERROR_SUCCESS ? finder.WalkError() : GetLastError();
    return std::move(finder.notes);
}

bool DropFingerprintWhenAllXc01(const CheckValueHolders& holders, std::u16string_view root)
{
    const RepositoryOptions& options = holders.store.Options();
    if (options.cipherFormat != CipherFormat::Xc01 || !options.xc01Check || !options.fingerprint
        || GetFileAttributes(PasswordJournalPath()) != INVALID_FILE_ATTRIBUTES)
        return false;
    ErrorCode walkError = ERROR_SUCCESS;
    std::vector<std::u16string> notes = FindEncryptedNotes(root, &walkError);
    if (walkError != ERROR_SUCCESS || !AllXc01(root, notes) || !RemoveFingerprint())
        return false;
    DropFingerprint(holders);
    return true;
}

std::vector<std::u16string> FindNotesNotOpenedBy(
    std::u16string_view root, std::string_view password)
{
    std::u16string prefix = RootPrefix(root);
    std::vector<std::u16string> notes = FindEncryptedNotes(root);
    KeyCache keys;
    std::erase_if(notes,
        [&](const std::u16string& note) { return OpensWith(prefix + note, password, keys); });
    return notes;
}

RegisterOutcome RegisterPassword(
    const CheckValueHolders& holders, std::u16string_view root, std::string_view password)
{
    // Unread folders may hold notes this password does not open: nothing is registered.
    ErrorCode walkError = ERROR_SUCCESS;
    std::vector<std::u16string> notes = FindEncryptedNotes(root, &walkError);
    if (walkError != ERROR_SUCCESS) {
        SetLastError(walkError);
        return RegisterOutcome::StoreFailed;
    }
    if (!notes.empty() && !AnyOpensWith(root, notes, password)) {
        SetLastError(ERROR_INVALID_PASSWORD);
        return RegisterOutcome::WrongPassword;
    }
    KeyCache keys;
    Xc01Params params;
    Xc01CheckBytes check;
    if (!MakeXc01CheckFor(password, keys, params, check))
        return RegisterOutcome::FingerprintFailed;
    const bool keepBf01
        = holders.store.Options().cipherFormat == CipherFormat::Bf01 || !AllXc01(root, notes);
    FingerprintBytes fingerprint;
    if (keepBf01 && !MakeFingerprint(password, fingerprint))
        return RegisterOutcome::FingerprintFailed;
    if (!SaveXc01Check(check) || (keepBf01 ? !SaveFingerprint(fingerprint) : !RemoveFingerprint()))
        return RegisterOutcome::StoreFailed;
    TakeXc01Check(holders, check);
    if (keepBf01)
        TakeFingerprint(holders, fingerprint);
    else
        DropFingerprint(holders);
    return RegisterOutcome::Registered;
}

PasswordChange::PasswordChange(const CheckValueHolders& holders)
    : m_holders(holders)
{ }

PasswordChange::~PasswordChange() = default;

bool PasswordChange::TakePasswords(std::string_view current, std::string_view next)
{
    try {
        m_current = std::make_unique<LockedSecret>(current);
        m_next = std::make_unique<LockedSecret>(next);
    } catch (const std::bad_alloc&) {
        m_current.reset();
        m_next.reset();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

bool PasswordChange::Prepare(std::u16string_view root, const FingerprintBytes* registered,
    std::string_view current, std::string_view next)
{
    PasswordJournal journal;
    journal.root = WithoutTrailingBackslashes(root);
    // The XC01 check value decides where there is one (the BF01 one may be gone).
    const auto& xc01Check = m_holders.store.Options().xc01Check;
    if (xc01Check) {
        SecureAString utf8 = PasswordAsUtf8(current);
        if (utf8.IsNull())
            return false;
        if (!CheckXc01Password(*xc01Check, utf8.View(), m_currentKeys)) {
            SetLastError(ERROR_INVALID_PASSWORD);
            return false;
        }
    }
    if (registered) {
        if (!CheckFingerprint(*registered, current)) {
            SetLastError(ERROR_INVALID_PASSWORD);
            return false;
        }
        journal.oldFingerprint = *registered;
    } else {
        ErrorCode walkError = ERROR_SUCCESS;
        std::vector<std::u16string> notes = xc01Check
            ? std::vector<std::u16string>()
            : FindEncryptedNotes(journal.root, &walkError);
        if (walkError != ERROR_SUCCESS) {
            SetLastError(walkError);
            return false;
        }
        if (!notes.empty() && !AnyOpensWith(journal.root, notes, current)) {
            SetLastError(ERROR_INVALID_PASSWORD);
            return false;
        }
        // The journal needs a check value of the current password to tell it on resume.
        if (!MakeFingerprint(current, journal.oldFingerprint))
            return false;
    }
    if (!MakeFingerprint(next, journal.newFingerprint) || !TakePasswords(current, next)
        || !PrepareFormat())
        return false;
    // Notes written in XC01 leave no MD5 check in the journal: it holds the XC01 check
    // values (the registered one of the current password, or one made now).
    if (m_format == CipherFormat::Xc01) {
        journal.xc01 = true;
        journal.newCheck = m_nextCheck;
        Xc01Params params;
        if (xc01Check)
            journal.oldCheck = *xc01Check;
        else if (!MakeXc01CheckFor(current, m_currentKeys, params, journal.oldCheck))
            return false;
    }
    m_journal = std::move(journal);
    m_resuming = false;
    return true;
}

bool PasswordChange::Resume(
    const PasswordJournal& journal, std::string_view current, std::string_view next)
{
    if (journal.xc01)
        return ResumeXc01(journal, current, next);
    if (!CheckFingerprint(journal.oldFingerprint, current)
        || !CheckFingerprint(journal.newFingerprint, next)) {
        SetLastError(ERROR_INVALID_PASSWORD);
        return false;
    }
    if (!TakePasswords(current, next) || !PrepareFormat())
        return false;
    m_journal = journal;
    m_resuming = true;
    return true;
}

bool PasswordChange::ResumeXc01(
    const PasswordJournal& journal, std::string_view current, std::string_view next)
{
    SecureAString currentUtf8 = PasswordAsUtf8(current);
    SecureAString nextUtf8 = PasswordAsUtf8(next);
    if (currentUtf8.IsNull() || nextUtf8.IsNull())
        return false;
    if (!CheckXc01Password(journal.oldCheck, currentUtf8.View(), m_currentKeys)
        || !CheckXc01Password(journal.newCheck, nextUtf8.View(), m_nextKeys)) {
        SetLastError(ERROR_INVALID_PASSWORD);
        return false;
    }
    // The notes changed before the stop carry the journal's salt: the rest get it too.
    PasswordJournal resumed = journal;
    if (!ReadXc01CheckParams(journal.newCheck, m_nextParams)
        || !MakeFingerprint(current, resumed.oldFingerprint)
        || !MakeFingerprint(next, resumed.newFingerprint) || !TakePasswords(current, next))
        return false;
    m_format = m_holders.store.Options().cipherFormat;
    m_nextCheck = journal.newCheck;
    m_journal = std::move(resumed);
    m_resuming = true;
    return true;
}

bool PasswordChange::PrepareFormat()
{
    m_format = m_holders.store.Options().cipherFormat;
    return MakeXc01CheckFor(
        m_next->View(), m_nextKeys, m_nextParams, m_nextCheck, m_opsLimit, m_memLimitKiB);
}

PasswordChange::NoteEnd PasswordChange::ChangeNote(
    std::u16string_view relativePath, ErrorCode& error)
{
    std::u16string fullPath = RootPrefix(m_journal.root) + std::u16string(relativePath);
    // The cipher image is read once and tried with both passwords; what was read is what
    // the rewrite may replace (another program's file put there meanwhile is kept).
    SecureAString image;
    NoteFileState read;
    if (!ReadNoteFile(fullPath, image, read)) {
        // Not a question of the password: the note waits for the change to be run again.
        error = GetLastError();
        return NoteEnd::NotRead;
    }
    SecureAString text
        = DecryptNoteCipherImage(image.Data(), image.Length(), m_current->View(), m_currentKeys);
    if (text.IsNull()) {
        error = GetLastError();
        // Changed before an interruption, or already under the new password.
        return DecryptNoteCipherImage(image.Data(), image.Length(), m_next->View(), m_nextKeys)
                   .IsNull()
            ? NoteEnd::NotOpened
            : NoteEnd::AlreadyNew;
    }
    RekeyedNote writer(m_next->CStr(), m_format, m_nextParams, m_nextKeys);
    std::u16string headline;
    if (!GetHeadlineFromPath(relativePath, headline)) {
        error = GetLastError();
        return NoteEnd::NotWritten;
    }
    std::u16string_view name = LastPart(relativePath);
    const std::u16string root = WithoutTrailingBackslashes(m_journal.root);
    UniqueFileName kept;
    ReplaceGuard guard { &read,
        { root, FolderPrefix(relativePath), headline, name.substr(name.size() - 4), {}, {},
            FolderFlush::Now },
        &kept };
    if (!NoteFileWriter::Place(writer, nullptr, text.View(), fullPath,
            NoteFileWriter::Placement::Replace, fullPath, false, FolderFlush::Now, &guard)) {
        error = GetLastError();
        return NoteEnd::NotWritten;
    }
    // The other program's file is a note of its own now, and is changed in its turn.
    if (!kept.relativePath.empty())
        m_notes.push_back(std::move(kept.relativePath));
    return NoteEnd::Changed;
}

PasswordChange::Status PasswordChange::Run(PasswordChangeProgress* progress)
{
    m_unchanged.clear();
    m_changed = 0;
    m_error = ERROR_SUCCESS;
    m_status = Status::Failed;
    if (!m_current || !m_next) {
        m_error = ERROR_INVALID_FUNCTION;
        return m_status;
    }
    // Two changes at once would split the notes between their passwords.
    std::shared_ptr<const FileHandle> turn = TryLockPasswordChange();
    if (!turn) {
        m_error = GetLastError();
        return m_status;
    }
    if (!m_resuming && !WritePasswordJournal(m_journal)) {
        m_error = GetLastError();
        return m_status;
    }
    // From here on the change is pending until the journal is removed.
    m_resuming = true;
    // A tree that could not be read whole may hide notes under the old password: the
    // change stays pending, and nothing new is registered.
    ErrorCode walkError = ERROR_SUCCESS;
    m_notes = FindEncryptedNotes(m_journal.root, &walkError);
    if (walkError != ERROR_SUCCESS) {
        m_error = walkError;
        return m_status;
    }
    if (progress)
        progress->NoteDone(0, m_notes.size());
    bool notWritten = false;
    for (size_t i = 0; i < m_notes.size(); ++i) {
        if (m_cancel.load()) {
            m_status = Status::Cancelled;
            return m_status;
        }
        ErrorCode error = ERROR_SUCCESS;
        switch (ChangeNote(m_notes[i], error)) {
        case NoteEnd::Changed:
        case NoteEnd::AlreadyNew:
            ++m_changed;
            break;
        case NoteEnd::NotOpened:
            m_unchanged.push_back({ m_notes[i], Reason::NotOpened, error });
            break;
        case NoteEnd::NotWritten:
            m_unchanged.push_back({ m_notes[i], Reason::NotWritten, error });
            notWritten = true;
            break;
        case NoteEnd::NotRead:
            m_unchanged.push_back({ m_notes[i], Reason::NotRead, error });
            notWritten = true;
            break;
        }
        if (progress)
            progress->NoteDone(i + 1, m_notes.size() - i - 1);
    }
    if (notWritten) {
        m_status = Status::Incomplete;
        return m_status;
    }
    // The XC01 check value first: should the fingerprint not follow, the journal is
    // still there and the change is finished again.
    if (!NoteFileWriter::PassFaultPoint(StoreStep::Place) || !SaveXc01Check(m_nextCheck)
        || !SaveFingerprint(m_journal.newFingerprint)) {
        m_error = GetLastError();
        return m_status;
    }
    m_droppedFingerprint = m_format == CipherFormat::Xc01 && m_unchanged.empty()
        && AllXc01(m_journal.root, m_notes) && RemoveFingerprint();
    // With the new fingerprint stored the change is over; a journal that cannot be
    // removed only makes the next start offer to finish what is already finished.
    (void)RemovePasswordJournal();
    m_status = Status::Done;
    return m_status;
}

void PasswordChange::Commit() const
{
    if (m_status != Status::Done)
        return;
    TakeXc01Check(m_holders, m_nextCheck);
    if (m_droppedFingerprint)
        DropFingerprint(m_holders);
    else
        TakeFingerprint(m_holders, m_journal.newFingerprint);
}
