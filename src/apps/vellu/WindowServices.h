// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The composition root's part for the window: the process-wide settings, note store and
// message table, and the password manager the window uses, linked to the store for as
// long as this object lives (an encrypted note read anywhere finds the held password).
// It must outlive the MainFrame it serves.
#include <memory>

#include "ui/frame/FrameServices.h"

class MessageManager;

class WindowServices
{
public:
    WindowServices();
    ~WindowServices();
    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;

    // What a window about to be made is given; the store is linked to the password
    // manager (again, should the store have been reset since).
    [[nodiscard]] FrameServices Frame();
    [[nodiscard]] Property& Settings() { return m_settings; }
    [[nodiscard]] Repository& Store() { return m_store; }
    [[nodiscard]] MessageManager& Messages() { return m_messages; }
    [[nodiscard]] PasswordManager& Passwords() { return *m_passwords; }

private:
    Property& m_settings;
    Repository& m_store;
    MessageManager& m_messages;
    std::unique_ptr<PasswordManager> m_passwords;
};
