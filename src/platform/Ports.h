// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one thing the core asks a person: the password prompt, with its follow-up
// question when the entered password doesn't match the registered fingerprint; and the
// message-box styles and answers. The core itself never shows a box (the front ends'
// box is in platform/MessageBox.h, which the core does not include): it returns outcomes.
// The Qt front end installs the real dialogs at start-up; tests install scripted
// answers (an unscripted call in a test fails the test instead of hanging).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

// Opaque owner window crossing into the core; only the front end turns it back into
// a widget. Null means "the main window, or none".
using OwnerWindow = void*;

// Buttons
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
// The program's own question about a note another program changed: "Keep both" (the
// default), "Overwrite", "Reload" and Cancel; and the one for a vanished note: "Keep
// both" and Cancel.
inline constexpr uint32_t MB_KEEPOVERWRITERELOAD = 0x7;
inline constexpr uint32_t MB_KEEPBOTHCANCEL = 0x8;
// Icons
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONHAND = MB_ICONERROR;
inline constexpr uint32_t MB_ICONSTOP = MB_ICONERROR;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONASTERISK = MB_ICONINFORMATION;
// Results
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDKEEPBOTH = 20;
inline constexpr int IDOVERWRITE = 21;
inline constexpr int IDRELOAD = 22;

// What the password prompt asked for and what the person answered.
struct PasswordRequest
{
    OwnerWindow owner = nullptr;
    bool confirm = false; // ask twice (first password of a store without fingerprint)
    // The prompt's caption when it is not the usual one (which password is asked for).
    std::u16string_view caption {};
};
// Returns false when the person cancelled. The password goes into `out` (UTF-16,
// no terminator); the port's caller wipes it.
#include "platform/SecureString.h"
using PasswordPromptHandler
    = std::function<bool(const PasswordRequest& request, SecureWString& out)>;
// Asked after a password entered to read a note doesn't match the registered
// fingerprint; true reads with it this once.
using PasswordMismatchHandler = std::function<bool(OwnerWindow owner)>;

// Installs the handler (the previous one is returned). An empty handler restores the
// default, which fails loudly (abort with a diagnostic) so that an unscripted call
// never hangs.
PasswordPromptHandler SetPasswordPromptHandler(PasswordPromptHandler handler);
PasswordMismatchHandler SetPasswordMismatchHandler(PasswordMismatchHandler handler);

// Asks for the password. May be called from a worker thread: the installed handler
// is responsible for carrying the request to the GUI thread and waiting there.
[[nodiscard]] bool PromptPassword(const PasswordRequest& request, SecureWString& out);
// Asks whether to go on reading with a password that doesn't match the fingerprint.
[[nodiscard]] bool ConfirmPasswordMismatch(OwnerWindow owner);

// The process-wide modal-UI flag: true while a modal dialog or message box is up.
[[nodiscard]] bool IsModalUiActive();
void SetModalUiActive(bool active);
// RAII guard that raises the flag and restores the previous state.
class ModalUiScope
{
public:
    ModalUiScope();
    ~ModalUiScope();
    ModalUiScope(const ModalUiScope&) = delete;
    ModalUiScope& operator=(const ModalUiScope&) = delete;

private:
    bool m_previous;
};
