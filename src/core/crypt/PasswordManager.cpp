// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/PasswordManager.h"

#include <new>

#include "crypt/KeyCache.h"
#include "crypt/LockedSecret.h"
#include "messages/MessageIds.h"
#include "messages/Notice.h"
#include "platform/CodePage.h"
#include "platform/LastError.h"
#include "platform/SecureString.h"
#include "platform/Time.h"

namespace {

// The prompt's UTF-16 answer in the system code page; a null holder when it cannot be
// converted.
SecureAString ToCodePage(const SecureWString& text)
{
    SecureAString bytes;
    int length = int(text.Length());
    int needed = WideCharToMultiByte(text.Data(), length, nullptr, 0);
    if (needed <= 0)
        return bytes;
    bytes.Resize(size_t(needed));
    int written = WideCharToMultiByte(text.Data(), length, bytes.Data(), needed);
    if (written <= 0) {
        bytes.Clear();
        return bytes;
    }
    bytes.Resize(size_t(written));
    return bytes;
}

} // namespace

PasswordManager::PasswordManager(std::shared_ptr<KeyCache> keys)
    : m_keys(keys ? std::move(keys) : std::make_shared<KeyCache>())
{ }

PasswordManager::~PasswordManager()
{
    ForgetPassword();
}

bool PasswordManager::Init(OwnerWindow owner, PasswordCheckTimer* timer, TimeoutHandler onTimeout)
{
    m_owner = owner;
    m_timer = timer;
    m_onTimeout = std::move(onTimeout);
    m_lastUse = GetTickCount();
    return true;
}

bool PasswordManager::HasPassword() const
{
    return m_password != nullptr;
}

bool AskPasswordBytes(const PasswordRequest& request, SecureAString& out, bool* cancelled)
{
    out.Clear();
    SecureWString answer;
    bool accepted = false;
    {
        ModalUiScope modal;
        accepted = PromptPassword(request, answer);
    }
    // The dialog never accepts an empty password; an empty answer counts as cancelled.
    if (!accepted || answer.Empty()) {
        if (cancelled)
            *cancelled = true;
        SetLastError(ERROR_CANCELLED);
        return false;
    }
    try {
        out = ToCodePage(answer);
    } catch (const std::bad_alloc&) {
        out.Clear();
    }
    answer.Clear();
    if (out.IsNull() || out.Empty()) {
        out.Clear();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

const char* PasswordManager::GetPassword(bool* cancelled, bool confirm)
{
    if (m_password)
        return m_password->CStr();
    SecureAString bytes;
    if (!AskPasswordBytes(PasswordRequest { m_owner, confirm }, bytes, cancelled))
        return nullptr;
    return HoldPassword(bytes.View()) ? m_password->CStr() : nullptr;
}

bool PasswordManager::HoldPassword(std::string_view password)
{
    ForgetPassword();
    if (m_timer && !m_timer->StartCheckTimer(kCheckTimerPeriodMs)) {
        ErrorCode code = GetLastError();
        PostNotice(Notice { kMsgSetTimerFailed, 0, {}, u"ERROR", MB_OK | MB_ICONERROR });
        SetLastError(code);
        return false;
    }
    try {
        m_password = std::make_unique<LockedSecret>(password);
    } catch (const std::bad_alloc&) {
        if (m_timer)
            m_timer->StopCheckTimer();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // Entering the password is itself user input: the time-out runs from here.
    m_lastUse = GetTickCount();
    return true;
}

void PasswordManager::ForgetPassword()
{
    if (!m_password)
        return;
    m_password.reset();
    // The keys derived from it go with it.
    m_keys->Clear();
    if (m_timer)
        m_timer->StopCheckTimer();
}

void PasswordManager::SetTimeout(uint32_t minutes)
{
    m_timeoutMinutes = minutes;
}

void PasswordManager::Touch()
{
    m_lastUse = GetTickCount();
}

void PasswordManager::CheckTimeout()
{
    if (!m_password || m_notifying)
        return;
    // Tick differences are taken modulo 2^32, so a wrap of the counter does no harm.
    uint32_t elapsed = GetTickCount() - m_lastUse;
    uint64_t limit = uint64_t(m_timeoutMinutes) * kTimeoutUnitMs;
    if (elapsed <= limit)
        return;
    if (!m_onTimeout) {
        ForgetPassword();
        return;
    }
    // The owner may ask about saving the note; the checks run meanwhile must not
    // notify it a second time.
    m_notifying = true;
    m_onTimeout();
    m_notifying = false;
}
