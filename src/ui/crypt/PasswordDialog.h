// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The password dialog (template 105): the password box 1001, the re-entry box 1006 (only
// in confirm mode), OK and Cancel. OK with an empty password does nothing; in confirm mode
// two different entries give "Password doesn't match." and the dialog stays. On OK the
// password is handed over in a wiping holder and both boxes are cleared.
#include <string>
#include <string_view>

#include "platform/Ports.h"
#include "platform/SecureString.h"
#include "ui/common/DialogBase.h"

class PasswordDialog : public DialogBase
{
public:
    // `caption` replaces the usual caption ("Password") when not empty.
    explicit PasswordDialog(bool confirm, std::u16string_view caption = {})
        : m_confirm(confirm)
        , m_caption(caption)
    { }

    bool BuildTemplate(QDialog& dialog, int templateId) override;
    void OnInit(QDialog& dialog) override;
    bool OnOK() override;

    // The accepted password (empty holder unless the dialog ended with IDOK).
    [[nodiscard]] SecureWString& Password() { return m_password; }

private:
    bool m_confirm;
    std::u16string m_caption;
    SecureWString m_password;
};

inline constexpr int kPasswordDialogId = 105;

// Installs the Qt password prompt for PromptPassword: runs the dialog over the owner (or
// the active window); a request from a worker thread is carried to the GUI thread. The
// mismatch question of the same port is a Yes/No box.
void InstallQtPasswordPrompt();
[[nodiscard]] bool PromptPasswordWithDialog(const PasswordRequest& request, SecureWString& out);
// "Password doesn't match. Continue?" (caption "Password mismatch"): true on Yes.
[[nodiscard]] bool AskPasswordMismatch(OwnerWindow owner);
