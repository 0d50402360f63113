// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/vellu/WindowServices.h"

#include "crypt/PasswordManager.h"
#include "messages/MessageManager.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "ui/common/QtText.h"

// Links one owned password manager to the process-wide store: the constructor sets the link,
// Frame() renews it and the destructor removes it.
WindowServices::WindowServices()
    : m_settings(Property::Instance())
    , m_store(Repository::Instance())
    , m_messages(MessageManager::Instance())
    , m_passwords(std::make_unique<PasswordManager>())
{
    InstallMessageTable(&m_messages);
    m_store.SetPasswordManager(m_passwords.get());
}

// The body runs before m_passwords is destroyed, so the comparison is still valid; a different
// manager linked since then stays in place.
WindowServices::~WindowServices()
{
    // The store outlives this object: it must not keep a manager that is gone.
    if (m_store.GetPasswordManager() == m_passwords.get())
        m_store.SetPasswordManager(nullptr);
}

FrameServices WindowServices::Frame()
{
    m_store.SetPasswordManager(m_passwords.get());
    return FrameServices { m_settings, m_store, *m_passwords };
}
