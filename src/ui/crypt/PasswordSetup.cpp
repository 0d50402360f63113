// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/crypt/PasswordSetup.h"
#include "ui/common/Notices.h"

#include <QStringList>

#include <optional>

#include "crypt/KeyCache.h"
#include "crypt/NoteCipher.h"
#include "crypt/PasswordManager.h"
#include "crypt/Xc01Check.h"
#include "messages/MessageIds.h"
#include "passwords/PasswordChange.h"
#include "passwords/PasswordJournal.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "ui/common/QtText.h"
#include "ui/crypt/PasswordChangeDialog.h"

namespace {

// Whether `password` is the registered one: the XC01 check value decides where there is
// one (the BF01 one is gone once every note is XC01).
bool MatchesRegistered(const Property& property, std::string_view password)
{
    if (property.xc01CheckPresent) {
        SecureAString utf8 = PasswordAsUtf8(password);
        // The change derives the key again with its own cache; this one is forgotten.
        KeyCache keys;
        return !utf8.IsNull() && CheckXc01Password(property.xc01Check, utf8.View(), keys);
    }
    return CheckFingerprint(property.fingerprint, password);
}

constexpr int kMaxListedNotes = 20;

void Warn(QWidget* owner, unsigned message)
{
    ShowMessageBox(ToOwner(owner), MessageView(message), u"Warning", MB_OK | MB_ICONWARNING);
}

void Fail(QWidget* owner, unsigned message)
{
    ShowMessageBox(ToOwner(owner), MessageView(message), u"ERROR", MB_OK | MB_ICONERROR);
}

// Asks for one password; false when cancelled or failed ("Get password failed.").
// A change the passwords given cannot make: a wrong current password, or no fingerprint.
bool RefuseChange(QWidget* owner)
{
    // The reason comes from the last-error value at the time of the call, so callers must come
    // here straight after Prepare or Resume fails, with nothing between that could overwrite it.
    if (GetLastError() == ERROR_INVALID_PASSWORD)
        Warn(owner, kMsgPasswordMismatch);
    else
        Fail(owner, kMsgGetFingerprintFailed);
    return false;
}

bool Ask(QWidget* owner, bool confirm, unsigned caption, SecureAString& out)
{
    bool cancelled = false;
    PasswordRequest request { ToOwner(owner), confirm, MessageView(caption) };
    // A cancel and a real failure both return false here; the cancelled flag tells them apart, so
    // that only a failure brings up a message.
    if (AskPasswordBytes(request, out, &cancelled))
        return true;
    if (!cancelled)
        Fail(owner, kMsgGetPasswordFailed);
    return false;
}

QString NoteList(const PasswordChange& change, PasswordChange::Reason reason)
{
    QStringList lines;
    int more = 0;
    for (const PasswordChange::Unchanged& note : change.UnchangedNotes()) {
        if (note.reason != reason)
            continue;
        if (lines.size() < kMaxListedNotes) {
            // As a person finds it below the root folder: a Linux path, and why when the
            // file itself could not be read.
            QString line = ToQString(note.path).replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (reason == PasswordChange::Reason::NotRead)
                line += QStringLiteral(": ") + QString::fromStdString(ErrorReason(note.error));
            lines << line;
        } else
            ++more;
    }
    if (more > 0)
        lines << QStringLiteral("(+%1)").arg(more);
    return lines.join(QLatin1Char('\n'));
}

// Runs the prepared change in the progress dialog and reports how it ended.
bool RunAndReport(
    QWidget* owner, PasswordManager* manager, PasswordChange& change, const SecureAString& next)
{
    PasswordChangeDialog dialog(change, owner);
    PasswordChange::Status status = dialog.Run();
    change.Commit();
    QString notOpened = NoteList(change, PasswordChange::Reason::NotOpened);
    QString text;
    uint32_t style = MB_OK | MB_ICONINFORMATION;
    std::u16string_view caption = u"Vellu";
    switch (status) {
    case PasswordChange::Status::Done:
        // The held password is the old one: the new one takes its place.
        if (manager)
            (void)manager->HoldPassword(next.View());
        text = MessageText(kMsgPasswordRegistered);
        break;
    case PasswordChange::Status::Cancelled:
        text = FormatMessageText(kMsgChangeStopped,
            static_cast<long long>(change.ChangedCount())
                + static_cast<long long>(change.UnchangedNotes().size()),
            static_cast<long long>(change.NoteCount()));
        break;
    case PasswordChange::Status::Incomplete: {
        QString notWritten = NoteList(change, PasswordChange::Reason::NotWritten);
        QString notRead = NoteList(change, PasswordChange::Reason::NotRead);
        if (!notWritten.isEmpty())
            text = MessageText(kMsgNotesNotWritten) + QLatin1Char('\n') + notWritten;
        if (!notRead.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n\n"))
                + MessageText(kMsgNotesNotRead) + QLatin1Char('\n') + notRead;
        style = MB_OK | MB_ICONWARNING;
        caption = u"Warning";
        break;
    }
    case PasswordChange::Status::Failed:
        text = FormatMessageText(kMsgRegisterPasswordFailed, (long long)change.Error());
        style = MB_OK | MB_ICONERROR;
        caption = u"ERROR";
        break;
    }
    // A change that did not end leaves notes under both passwords: hold neither.
    if (status != PasswordChange::Status::Done && manager)
        manager->ForgetPassword();
    if (!notOpened.isEmpty())
        text += QStringLiteral("\n\n") + MessageText(kMsgNotesNotOpened) + QLatin1Char('\n')
            + notOpened;
    ShowNotices(ToOwner(owner));
    ShowMessageBox(ToOwner(owner), FromQString(text), caption, style);
    return status == PasswordChange::Status::Done;
}

// Finishes the journal's change with the passwords asked again.
bool FinishChange(QWidget* owner, PasswordManager* manager, const PasswordJournal& journal,
    const CheckValueHolders& holders)
{
    SecureAString current, next;
    if (!Ask(owner, false, kMsgChangePassword, current) || !Ask(owner, true, kMsgSetPassword, next))
        return false;
    PasswordChange change(holders);
    if (!change.Resume(journal, current.View(), next.View()))
        return RefuseChange(owner);
    current.Clear();
    return RunAndReport(owner, manager, change, next);
}

// A pending change, when the person wants to finish it now.
std::optional<PasswordJournal> PendingChangeToFinish(QWidget* owner)
{
    std::optional<PasswordJournal> journal = ReadPasswordJournal();
    if (!journal)
        return std::nullopt;
    int answer = ShowMessageBox(ToOwner(owner), MessageView(kMsgFinishChangeQuestion),
        MessageView(kMsgChangePassword), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES)
        return std::nullopt;
    return journal;
}

} // namespace

bool RunRegisterPassword(QWidget* owner, PasswordManager* manager, std::u16string_view root,
    const CheckValueHolders& holders)
{
    if (std::optional<PasswordJournal> journal = PendingChangeToFinish(owner))
        return FinishChange(owner, manager, *journal, holders);
    SecureAString password;
    if (!Ask(owner, true, kMsgSetPassword, password))
        return false;
    switch (RegisterPassword(holders, root, password.View())) {
    case RegisterOutcome::Registered:
        if (manager)
            (void)manager->HoldPassword(password.View());
        ShowMessageBox(ToOwner(owner), MessageView(kMsgPasswordRegistered), u"Vellu",
            MB_OK | MB_ICONINFORMATION);
        return true;
    case RegisterOutcome::WrongPassword:
        Warn(owner, kMsgPasswordMismatch);
        break;
    case RegisterOutcome::FingerprintFailed:
        Fail(owner, kMsgGetFingerprintFailed);
        break;
    case RegisterOutcome::StoreFailed:
        Fail(owner, kMsgRegisterPasswordFailed);
        break;
    }
    return false;
}

bool RunChangePassword(QWidget* owner, PasswordManager* manager, std::u16string_view root,
    const CheckValueHolders& holders)
{
    if (std::optional<PasswordJournal> journal = PendingChangeToFinish(owner))
        return FinishChange(owner, manager, *journal, holders);
    const Property& property = holders.settings;
    if (!property.fingerprintPresent && !property.xc01CheckPresent)
        return RunRegisterPassword(owner, manager, root, holders);
    FingerprintBytes registered = property.fingerprint;

    SecureAString current;
    if (!Ask(owner, false, kMsgChangePassword, current))
        return false;
    // Told at once, before the new password is asked for.
    if (!MatchesRegistered(property, current.View())) {
        Warn(owner, kMsgPasswordMismatch);
        return false;
    }
    SecureAString next;
    if (!Ask(owner, true, kMsgSetPassword, next))
        return false;
    PasswordChange change(holders);
    if (!change.Prepare(
            root, property.fingerprintPresent ? &registered : nullptr, current.View(), next.View()))
        return RefuseChange(owner);
    current.Clear();
    return RunAndReport(owner, manager, change, next);
}

void OfferToFinishPasswordChange(
    QWidget* owner, PasswordManager* manager, const CheckValueHolders& holders)
{
    if (std::optional<PasswordJournal> journal = PendingChangeToFinish(owner))
        (void)FinishChange(owner, manager, *journal, holders);
}
