// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Ports.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/DevicePath.h"
#include "platform/MessageBox.h"

namespace {

// Holds the installed front-end handlers and runs each question put to a person through them. A
// question copies its handler under the mutex, aborts if none is installed, then raises the modal
// flag for as long as the handler runs. The mutex guards the three handlers; the flag is atomic
// and needs no lock.
std::mutex g_portMutex;
MessageBoxHandler g_messageBox;
PasswordPromptHandler g_passwordPrompt;
PasswordMismatchHandler g_passwordMismatch;
std::atomic<bool> g_modalUi { false };

// Without an installed handler nobody could answer: stop at once, saying what was asked,
// rather than hang a test or a headless run.
[[noreturn]] void NoHandler(const char* what, std::u16string_view text)
{
    std::fprintf(
        stderr, "vellu: %s with no handler installed: %s\n", what, WideToHostName(text).c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_portMutex);
    // The moved-from global has no dependable value, so it is assigned anew before the lock is
    // released.
    MessageBoxHandler previous = std::move(g_messageBox);
    g_messageBox = std::move(handler);
    return previous;
}

PasswordPromptHandler SetPasswordPromptHandler(PasswordPromptHandler handler)
{
    std::lock_guard lock(g_portMutex);
    PasswordPromptHandler previous = std::move(g_passwordPrompt);
    g_passwordPrompt = std::move(handler);
    return previous;
}

PasswordMismatchHandler SetPasswordMismatchHandler(PasswordMismatchHandler handler)
{
    std::lock_guard lock(g_portMutex);
    PasswordMismatchHandler previous = std::move(g_passwordMismatch);
    g_passwordMismatch = std::move(handler);
    return previous;
}

int ShowMessageBox(
    OwnerWindow owner, std::u16string_view text, std::u16string_view caption, uint32_t style)
{
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_portMutex);
        // Calling a copy after unlocking lets the handler wait for an answer, or install another
        // handler, without holding the mutex.
        handler = g_messageBox;
    }
    if (!handler)
        NoHandler("message box", std::u16string(caption) + u": " + std::u16string(text));
    ModalUiScope modal;
    return handler(owner, text, caption, style);
}

bool PromptPassword(const PasswordRequest& request, SecureWString& out)
{
    PasswordPromptHandler handler;
    {
        std::lock_guard lock(g_portMutex);
        handler = g_passwordPrompt;
    }
    if (!handler)
        NoHandler("password prompt", u"");
    ModalUiScope modal;
    // The handler starts with an empty buffer, and a cancelled prompt leaves nothing of a partly
    // entered password in it.
    out.Clear();
    bool answered = handler(request, out);
    if (!answered)
        out.Clear();
    return answered;
}

bool ConfirmPasswordMismatch(OwnerWindow owner)
{
    PasswordMismatchHandler handler;
    {
        std::lock_guard lock(g_portMutex);
        handler = g_passwordMismatch;
    }
    if (!handler)
        NoHandler("password mismatch question", u"");
    ModalUiScope modal;
    return handler(owner);
}

bool IsModalUiActive()
{
    return g_modalUi.load();
}

void SetModalUiActive(bool active)
{
    g_modalUi.store(active);
}

// Remembering the old value makes nesting work: an inner scope finds true and puts true back, and
// the outer one then restores false.
ModalUiScope::ModalUiScope()
    : m_previous(g_modalUi.exchange(true))
{ }

ModalUiScope::~ModalUiScope()
{
    g_modalUi.store(m_previous);
}
