#include "passwords/PasswordChange.h"

#include <new>

#include "crypt/CryptManager.h"
#include "crypt/LockedSecret.h"
#include "platform/WholeFile.h"
#include "settings/Property.h"
#include "store/DirectoryScanner.h"
#include "store/MemoNote.h"
#include "store/NoteFileNaming.h"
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
bool OpensWith(std::u16string_view fullPath, std::string_view password)
{
    CryptManager crypt;
    crypt.Init(password);
    return !crypt.LoadAndDecrypt(fullPath).IsNull();
}

bool AnyOpensWith(
    std::u16string_view root, const std::vector<std::u16string>& notes, std::string_view password)
{
    std::u16string prefix = RootPrefix(root);
    for (const std::u16string& note : notes)
        if (OpensWith(prefix + note, password))
            return true;
    return false;
}

// Writes a note's text encrypted with a given password: the note writer's staged save
// with the cipher step of an encrypted note, but neither the password manager nor the
// registered fingerprint (which is the old one until the change ends).
class RekeyedNote final : public MemoNote
{
public:
    explicit RekeyedNote(const char* password)
        : m_password(password)
    { }
    [[nodiscard]] std::unique_ptr<MemoNote> GetNewInstance() const override
    {
        return MakeNote<RekeyedNote>(m_password);
    }
    [[nodiscard]] std::u16string_view GetExtension() const override { return kCryptedExtension; }
    [[nodiscard]] int GetMemoIcon() const override { return 3; }
    [[nodiscard]] bool IsEncrypted() const override { return true; }
    [[nodiscard]] bool SaveData(
        PasswordManager*, std::string_view bytes, std::u16string_view fullPath) override
    {
        return StoreCipherFile(m_password, bytes, fullPath);
    }

private:
    template <typename Note> static std::unique_ptr<MemoNote> MakeNote(const char* password)
    {
        try {
            return std::make_unique<Note>(password);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }

    const char* m_password;
};

// The settings and the open store check passwords against the new fingerprint.
void TakeFingerprint(const FingerprintBytes& fingerprint)
{
    Property& property = Property::Instance();
    property.fingerprint = fingerprint;
    property.fingerprintPresent = true;
    Repository::Instance().SetFingerprint(fingerprint);
}

} // namespace

std::vector<std::u16string> FindEncryptedNotes(std::u16string_view root)
{
    std::u16string prefix = RootPrefix(root);
    EncryptedNoteFinder finder(prefix.size());
    if (!finder.Init(prefix, 0))
        return {};
    (void)finder.Scan();
    return std::move(finder.notes);
}

std::vector<std::u16string> FindNotesNotOpenedBy(
    std::u16string_view root, std::string_view password)
{
    std::u16string prefix = RootPrefix(root);
    std::vector<std::u16string> notes = FindEncryptedNotes(root);
    std::erase_if(
        notes, [&](const std::u16string& note) { return OpensWith(prefix + note, password); });
    return notes;
}

RegisterOutcome RegisterPassword(std::u16string_view root, std::string_view password)
{
    std::vector<std::u16string> notes = FindEncryptedNotes(root);
    if (!notes.empty() && !AnyOpensWith(root, notes, password)) {
        SetLastError(ERROR_INVALID_PASSWORD);
        return RegisterOutcome::WrongPassword;
    }
    FingerprintBytes fingerprint;
    if (!MakeFingerprint(password, fingerprint))
        return RegisterOutcome::FingerprintFailed;
    if (!SaveFingerprint(fingerprint))
        return RegisterOutcome::StoreFailed;
    TakeFingerprint(fingerprint);
    return RegisterOutcome::Registered;
}

PasswordChange::PasswordChange() = default;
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
    if (registered) {
        if (!CheckFingerprint(*registered, current)) {
            SetLastError(ERROR_INVALID_PASSWORD);
            return false;
        }
        journal.oldFingerprint = *registered;
    } else {
        std::vector<std::u16string> notes = FindEncryptedNotes(journal.root);
        if (!notes.empty() && !AnyOpensWith(journal.root, notes, current)) {
            SetLastError(ERROR_INVALID_PASSWORD);
            return false;
        }
        // The journal needs a check value of the current password to tell it on resume.
        if (!MakeFingerprint(current, journal.oldFingerprint))
            return false;
    }
    if (!MakeFingerprint(next, journal.newFingerprint) || !TakePasswords(current, next))
        return false;
    m_journal = std::move(journal);
    m_resuming = false;
    return true;
}

bool PasswordChange::Resume(
    const PasswordJournal& journal, std::string_view current, std::string_view next)
{
    if (!CheckFingerprint(journal.oldFingerprint, current)
        || !CheckFingerprint(journal.newFingerprint, next)) {
        SetLastError(ERROR_INVALID_PASSWORD);
        return false;
    }
    if (!TakePasswords(current, next))
        return false;
    m_journal = journal;
    m_resuming = true;
    return true;
}

PasswordChange::NoteEnd PasswordChange::ChangeNote(
    std::u16string_view relativePath, ErrorCode& error)
{
    std::u16string fullPath = RootPrefix(m_journal.root) + std::u16string(relativePath);
    // The cipher image is read once and tried with both passwords.
    std::string image;
    if (!ReadWholeFile(fullPath, image)) {
        error = GetLastError();
        return NoteEnd::NotOpened;
    }
    SecureAString text;
    {
        CryptManager crypt;
        crypt.Init(m_current->View());
        text = crypt.DecryptImage(image.data(), image.size());
    }
    if (text.IsNull()) {
        error = GetLastError();
        CryptManager crypt;
        crypt.Init(m_next->View());
        // Changed before an interruption, or already under the new password.
        return crypt.DecryptImage(image.data(), image.size()).IsNull() ? NoteEnd::NotOpened
                                                                       : NoteEnd::AlreadyNew;
    }
    RekeyedNote writer(m_next->CStr());
    if (!NoteFileWriter::Place(writer, nullptr, text.View(), fullPath,
            NoteFileWriter::Placement::Replace, fullPath, false)) {
        error = GetLastError();
        return NoteEnd::NotWritten;
    }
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
    if (!m_resuming && !WritePasswordJournal(m_journal)) {
        m_error = GetLastError();
        return m_status;
    }
    // From here on the change is pending until the journal is removed.
    m_resuming = true;

    m_notes = FindEncryptedNotes(m_journal.root);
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
        }
        if (progress)
            progress->NoteDone(i + 1, m_notes.size() - i - 1);
    }
    if (notWritten) {
        m_status = Status::Incomplete;
        return m_status;
    }
    if (!NoteFileWriter::PassFaultPoint(StoreStep::Place)
        || !SaveFingerprint(m_journal.newFingerprint)) {
        m_error = GetLastError();
        return m_status;
    }
    // With the new fingerprint stored the change is over; a journal that cannot be
    // removed only makes the next start offer to finish what is already finished.
    (void)RemovePasswordJournal();
    m_status = Status::Done;
    return m_status;
}

void PasswordChange::Commit() const
{
    if (m_status == Status::Done)
        TakeFingerprint(m_journal.newFingerprint);
}
