// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/crypt/PasswordDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "messages/MessageIds.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "platform/Security.h"
#include "ui/common/GuiThread.h"
#include "ui/common/QtText.h"

namespace {

// Takes the box's text into a wiping holder and overwrites the temporary QString copy.
SecureWString TakeText(QLineEdit* edit)
{
    QString text = edit->text();
    // An empty box gives an empty holder, which OnOK() takes as no entry.
    SecureWString out(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
    if (!text.isEmpty())
        SecureZero(text.data(), size_t(text.size()) * sizeof(QChar));
    return out;
}

} // namespace

// The template number is not used, as there is one layout. Both boxes are built in either mode,
// which lets OnInit() and OnOK() use what FindControl() returns without a null check.
bool PasswordDialog::BuildTemplate(QDialog& dialog, int)
{
    auto* layout = new QVBoxLayout(&dialog);
    for (int id : { 1001, 1006 }) {
        auto* edit = MakeControl<QLineEdit>(&dialog, id);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(220);
        layout->addWidget(edit);
    }
    layout->addLayout(MakeOkCancelRow(dialog, EnterOnCancel::PressesCancel));
    return true;
}

void PasswordDialog::OnInit(QDialog& dialog)
{
    static const DialogText texts[] = { { IDOK, 190 }, { IDCANCEL, 191 } };
    SetDialogTexts(&dialog, kMsgPassword, texts);
    // Has to follow SetDialogTexts(), so that the caller's caption replaces the usual one.
    if (!m_caption.empty())
        dialog.setWindowTitle(ToQString(m_caption));
    auto* password = FindControl<QLineEdit>(&dialog, 1001);
    auto* reentry = FindControl<QLineEdit>(&dialog, 1006);
    password->clear();
    reentry->clear();
    // Which box is which, without labels of their own.
    password->setPlaceholderText(MessageText(kMsgPasswordPlaceholder));
    reentry->setPlaceholderText(MessageText(kMsgConfirm));
    // Without confirm mode the second box stays visible but takes no input, and OnOK() does not
    // compare it.
    reentry->setEnabled(m_confirm);
    reentry->setReadOnly(!m_confirm);
    password->setFocus();
    // Cancel clears both boxes too.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [password, reentry] {
        // The signal comes after OK as well, when OnOK() has already cleared the boxes. With the
        // dialog as context, the connection ends together with the boxes it points to.
        password->clear();
        reentry->clear();
    });
}

bool PasswordDialog::OnOK()
{
    auto* password = FindControl<QLineEdit>(Window(), 1001);
    auto* reentry = FindControl<QLineEdit>(Window(), 1006);
    SecureWString first = TakeText(password);
    // Tested before the comparison, so two empty boxes do not pass as a matching pair.
    if (first.Empty())
        return false;
    if (m_confirm) {
        SecureWString second = TakeText(reentry);
        // After a mismatch both entries stay in their boxes for correction, and m_password is left
        // untouched.
        if (first.View() != second.View()) {
            ShowMessageBox(
                ToOwner(Window()), MessageView(kMsgPasswordMismatch), u"Warning", MB_ICONWARNING);
            return false;
        }
    }
    // Set only once the checks have passed, so Password() stays empty through refused attempts.
    m_password = std::move(first);
    password->clear();
    reentry->clear();
    return true;
}

bool PromptPasswordWithDialog(const PasswordRequest& request, SecureWString& out)
{
    bool accepted = false;
    // The lambda works on this function's locals and on `out` by reference, so RunOnGuiThread()
    // must not return before the lambda has run.
    RunOnGuiThread([&] {
        QWidget* owner = FromOwner(request.owner);
        // An open modal dialog is preferred to the active window, so the prompt stands over the
        // dialog that is blocking input.
        if (!owner)
            owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                      : QApplication::activeWindow();
        PasswordDialog dialog(request.confirm, request.caption);
        if (RunDialog(dialog, kPasswordDialogId, owner) == IDOK) {
            // `out` is written only on OK; after a cancel it keeps what the caller had in it.
            out = std::move(dialog.Password());
            accepted = true;
        }
    });
    return accepted;
}

bool AskPasswordMismatch(OwnerWindow owner)
{
    // Any answer other than Yes counts as a refusal to continue.
    return ShowMessageBox(owner, MessageView(kMsgMismatchContinue),
               MessageView(kMsgMismatchCaption), MB_YESNO | MB_ICONQUESTION)
        == IDYES;
}

void InstallQtPasswordPrompt()
{
    // Both handlers are free functions, so no object has to stay alive for them.
    SetPasswordPromptHandler(&PromptPasswordWithDialog);
    SetPasswordMismatchHandler(&AskPasswordMismatch);
}
