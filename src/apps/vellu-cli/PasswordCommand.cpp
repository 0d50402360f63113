// SPDX-License-Identifier: GPL-3.0-or-later
// vellu-cli passwd: registers the password when no fingerprint is stored, changes it
// for every encrypted note otherwise, and finishes a change that was interrupted.
#include <cstdio>
#include <optional>

#include "CliSession.h"
#include "Commands.h"
#include "crypt/Fingerprint.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "passwords/PasswordChange.h"
#include "passwords/PasswordJournal.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "text/CodePageText.h"

namespace {

// "112: No space left on device": the code, and the reason where the code has one.
std::string CodeAndReason(ErrorCode error)
{
    return std::to_string(error) + (ErrnoFromError(error) != 0 ? ": " + ErrorReason(error) : "");
}

// What ReadPasswords hands to RunPasswd. Both are in the code page, the form in which registering
// and changing take them and in which they are compared.
struct Passwords
{
    SecureAString current; // code page; empty when none was given
    SecureAString next;
};

// A UTF-8 line as code-page bytes.
bool ToPassword(const SecureAString& line, SecureAString& out)
{
    // The conversion goes through UTF-16, held in the secure string types at each step.
    SecureWString wide = FromUtf8Secure(line.View());
    return ToCodePageString(wide.View(), out);
}

// From the descriptor: the current password on the first line (may be empty), the new
// one on the second. From the terminal: the current one when `askCurrent`, then the new
// one twice.
bool ReadPasswords(std::optional<int> fd, bool askCurrent, Passwords& out)
{
    SecureAString current, next;
    if (fd) {
        if (!ReadSecretLine(*fd, current) || !ReadSecretLine(*fd, next)) {
            PrintError(kMsgGetPasswordFailed, CliText(kMsgCliPasswordFdTwoLines));
            return false;
        }
    } else {
        current.Assign("");
        if (askCurrent && !AskOnTerminal(kMsgCliCurrentPasswordPrompt, current)) {
            PrintError(kMsgGetPasswordFailed);
            return false;
        }
        SecureAString again;
        if (!AskOnTerminal(kMsgCliNewPasswordPrompt, next)
            || !AskOnTerminal(kMsgCliNewPasswordAgainPrompt, again)) {
            PrintError(kMsgGetPasswordFailed);
            return false;
        }
        if (again.View() != next.View()) {
            PrintError(kMsgPasswordMismatch);
            return false;
        }
    }
    if (next.Empty()) {
        PrintError(kMsgGetPasswordFailed, CliText(kMsgCliNewPasswordEmpty));
        return false;
    }
    if (!ToPassword(current, out.current) || !ToPassword(next, out.next)) {
        PrintError(kMsgGetPasswordFailed);
        return false;
    }
    return true;
}

int Register(CliSession& session, const Passwords& passwords, const CheckValueHolders& holders)
{
    switch (RegisterPassword(holders, session.Root(), passwords.next.View())) {
    case RegisterOutcome::Registered: {
        PrintError(kMsgPasswordRegistered);
        // Notes under another password stay as they are; the exit status tells of them.
        std::vector<std::u16string> others
            = FindNotesNotOpenedBy(session.Root(), passwords.next.View());
        for (const std::u16string& note : others) {
            PrintPath(ForDisplay(note, false));
            PrintErrorText(ForDisplay(note, false), CliText(kMsgCliRegisteredDoesNotOpen));
        }
        return others.empty() ? kExitOk : kExitError;
    }
    case RegisterOutcome::WrongPassword:
        PrintError(kMsgPasswordMismatch);
        break;
    case RegisterOutcome::FingerprintFailed:
        PrintError(kMsgGetFingerprintFailed);
        break;
    case RegisterOutcome::StoreFailed:
        PrintError(kMsgRegisterPasswordFailed, CodeAndReason(GetLastError()));
        break;
    }
    return kExitError;
}

class TerminalProgress : public PasswordChangeProgress
{
public:
    void NoteDone(size_t done, size_t left) override
    {
        PrintFilledError(kMsgCliNotesDoneLeft, { std::to_string(done), std::to_string(left) });
    }
};

int RunChange(PasswordChange& change)
{
    TerminalProgress progress;
    PasswordChange::Status status = change.Run(&progress);
    change.Commit();
    for (const PasswordChange::Unchanged& note : change.UnchangedNotes()) {
        PrintPath(ForDisplay(note.path, false));
        unsigned message = note.reason == PasswordChange::Reason::NotOpened
            ? kMsgNoteNotOpenedForChange
            : note.reason == PasswordChange::Reason::NotRead ? kMsgNoteNotReadForChange
                                                             : kMsgNoteNotWrittenForChange;
        std::string detail = ToUtf8(MessageManager::Instance().GetView(message));
        if (note.reason != PasswordChange::Reason::NotOpened)
            detail += " (" + CodeAndReason(note.error) + ")";
        PrintErrorText(ForDisplay(note.path, false), detail);
    }
    switch (status) {
    case PasswordChange::Status::Done:
        PrintError(kMsgPasswordRegistered);
        return change.UnchangedNotes().empty() ? kExitOk : kExitError;
    case PasswordChange::Status::Incomplete:
    case PasswordChange::Status::Cancelled:
        PrintError(kMsgPasswordChangeUnfinished);
        return kExitError;
    case PasswordChange::Status::Failed:
        break;
    }
    PrintError(kMsgRegisterPasswordFailed, CodeAndReason(change.Error()));
    // Written already, the journal lets the next run finish the change.
    if (ReadPasswordJournal())
        PrintError(kMsgPasswordChangeUnfinished);
    return kExitError;
}

} // namespace

int RunPasswd(CliSession& session, const Arguments& args, std::optional<int> passwordFd)
{
    std::optional<CipherFormat> format;
    if (!FormatOption(args, format))
        return kExitError;
    if (!args.empty())
        return RefuseOperand(args[0]);
    // One change at a time: a second one would take this one's live journal for the
    // journal of an interrupted change.
    std::shared_ptr<const FileHandle> turn = TryLockPasswordChange();
    if (!turn) {
        if (GetLastError() == VELLU_ERR_PASSWORD_CHANGE_RUNNING)
            PrintError(kMsgPasswordChangeRunning);
        else
            PrintError(kMsgRegisterPasswordFailed, CodeAndReason(GetLastError()));
        return kExitError;
    }
    const Property& property = Property::Instance();
    std::optional<PasswordJournal> journal = ReadPasswordJournal();
    if (!journal && GetLastError() != ERROR_FILE_NOT_FOUND) {
        ErrorCode error = GetLastError();
        std::u16string text(MessageManager::Instance().GetView(kMsgPasswordJournalUnreadable));
        std::string cause = error == ERROR_INVALID_DATA ? "damaged" : CodeAndReason(error);
        std::u16string why(cause.begin(), cause.end()); // ASCII: the C library's words
        if (size_t at = text.find(u"%s"); at != std::u16string::npos)
            text.replace(at, 2, why);
        PrintErrorText(text, ToHostPath(PasswordJournalPath()));
        return kExitError;
    }
    if (journal && journal->root != session.Root()) {
        PrintFilledError(kMsgCliChangeOfOtherRoot, { ToHostPath(journal->root) });
        return kExitError;
    }

    // The notes are rewritten in the chosen format, which stays the settings' choice.
    if (format) {
        Repository::Instance().SetCipherFormat(*format);
        uint32_t value
            = *format == CipherFormat::Xc01 ? Property::kCipherXc01 : Property::kCipherBf01;
        if (!SaveCipherFormat(value)) {
            PrintError(kMsgRegisterPasswordFailed, std::to_string(GetLastError()));
            return kExitError;
        }
        Property::Instance().cipherFormat = value;
    }
    const bool anyCheckValue = property.fingerprintPresent || property.xc01CheckPresent;
    bool askCurrent = journal || anyCheckValue || format;
    Passwords passwords;
    if (!ReadPasswords(passwordFd, askCurrent, passwords))
        return kExitError;

    // The session's settings and store take the new check values.
    const CheckValueHolders holders { Property::Instance(), Repository::Instance() };
    PasswordChange change(holders);
    if (journal) {
        PrintError(kMsgCliFinishingChange);
        if (!change.Resume(*journal, passwords.current.View(), passwords.next.View())) {
            PrintError(GetLastError() == ERROR_INVALID_PASSWORD ? kMsgPasswordMismatch
                                                                : kMsgGetFingerprintFailed);
            return kExitError;
        }
        return RunChange(change);
    }
    if (!property.fingerprintPresent) {
        // Nothing registered: the new password is registered, unless another current
        // password was given for the encrypted notes, which then change to the new one
        // (or a format was named: then the notes convert even under the same password).
        bool same = passwords.current.View() == passwords.next.View();
        if (!anyCheckValue && (passwords.current.Empty() || (same && !format)))
            return Register(session, passwords, holders);
        if (!change.Prepare(
                session.Root(), nullptr, passwords.current.View(), passwords.next.View())) {
            PrintError(GetLastError() == ERROR_INVALID_PASSWORD ? kMsgPasswordMismatch
                                                                : kMsgGetFingerprintFailed);
            return kExitError;
        }
        return RunChange(change);
    }
    FingerprintBytes registered = property.fingerprint;
    if (!change.Prepare(
            session.Root(), &registered, passwords.current.View(), passwords.next.View())) {
        PrintError(GetLastError() == ERROR_INVALID_PASSWORD ? kMsgPasswordMismatch
                                                            : kMsgGetFingerprintFailed);
        return kExitError;
    }
    return RunChange(change);
}
