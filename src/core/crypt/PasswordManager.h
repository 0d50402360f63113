// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one password the program works with: asked through the password prompt when an
// encrypted note is first read or written, held (in locked memory where the limit
// allows) so that the next notes open without asking, and forgotten on request, at
// destruction, and after the time-out (the "PassTimeOut" setting, handed over by the
// front end as a value) without a key press or tap.
//
// The manager has no lock: calls come from the window thread and, during a tree
// search, from its worker while the window thread waits in the progress dialog. The
// owner must not forget the password while such a worker may be using it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/Ports.h"
#include "platform/SecureString.h"

class KeyCache;
class LockedSecret;

// The owner's one-minute check timer (timer 104 on the main window). The front end
// implements it; each tick must call PasswordManager::CheckTimeout.
class PasswordCheckTimer
{
public:
    virtual ~PasswordCheckTimer() = default;
    // Starts (or restarts) the timer with the period in milliseconds; false when it
    // cannot be set.
    [[nodiscard]] virtual bool StartCheckTimer(uint32_t periodMs) = 0;
    virtual void StopCheckTimer() = 0;
};

// Asks the person for a password through the prompt and converts the answer to the
// system code page. False when cancelled (ERROR_CANCELLED, *cancelled = true) or when the
// answer cannot be converted (ERROR_NOT_ENOUGH_MEMORY). `cancelled` may be null.
[[nodiscard]] bool AskPasswordBytes(
    const PasswordRequest& request, SecureAString& out, bool* cancelled = nullptr);

class PasswordManager
{
public:
    static constexpr int kCheckTimerId = 104;
    static constexpr uint32_t kCheckTimerPeriodMs = 60000;
    static constexpr uint64_t kTimeoutUnitMs = 60000; // "PassTimeOut" counts minutes
    static constexpr uint32_t kDefaultTimeoutMinutes = 5; // the setting's default

    // The time-out notification (WM_TIMER 0 to the owner window). The owner closes an
    // open encrypted note and then calls ForgetPassword.
    using TimeoutHandler = std::function<void()>;

    // `keys` is where the XC01 keys of the held password are kept; null makes one of
    // its own. Whoever creates the manager may share the cache with the work that
    // outlives a call (a search's threads), which keeps it by SharedKeys.
    explicit PasswordManager(std::shared_ptr<KeyCache> keys = nullptr);
    ~PasswordManager(); // forgets the password
    PasswordManager(const PasswordManager&) = delete;
    PasswordManager& operator=(const PasswordManager&) = delete;

    // Stores the owner (the prompt's parent), its timer and its time-out handler (each
    // may be null) and sets the last use to now. Always true.
    bool Init(OwnerWindow owner, PasswordCheckTimer* timer, TimeoutHandler onTimeout);

    // The held password (code-page bytes, NUL-terminated), asking for it first when none
    // is held. Never a copy: valid until the password is forgotten. Null when the person
    // cancelled (*cancelled = true), when the check timer cannot be set (posting the
    // notice "Set timer failed."; nothing is held, so the next call asks again), or when the
    // answer cannot be converted to the code page (ERROR_NOT_ENOUGH_MEMORY). `confirm`
    // asks for the password twice. `cancelled` may be null.
    [[nodiscard]] const char* GetPassword(bool* cancelled, bool confirm);
    [[nodiscard]] bool HasPassword() const;
    // Holds `password` (code-page bytes) instead of the one held, as if it had just been
    // entered: the check timer starts. False, holding none, when the timer cannot be set
    // (posting "Set timer failed.") or memory runs out.
    [[nodiscard]] bool HoldPassword(std::string_view password);

    // Wipes and releases the password (and the keys derived from it) and stops the
    // check timer; nothing when none held.
    void ForgetPassword();

    // The keys derived from the held password, by salt.
    [[nodiscard]] KeyCache& Keys() const { return *m_keys; }
    [[nodiscard]] std::shared_ptr<KeyCache> SharedKeys() const { return m_keys; }

    // The time-out in minutes ("PassTimeOut"); the owner sets it when the settings are
    // loaded or changed.
    void SetTimeout(uint32_t minutes);

    // A key press or tap: last use := now.
    void Touch();
    // Calls the time-out handler when a password is held and more than the time-out
    // passed since the last use (with no handler, forgets the password itself).
    void CheckTimeout();

private:
    OwnerWindow m_owner = nullptr;
    PasswordCheckTimer* m_timer = nullptr;
    TimeoutHandler m_onTimeout;
    std::unique_ptr<LockedSecret> m_password;
    std::shared_ptr<KeyCache> m_keys;
    uint32_t m_lastUse = 0; // tick count of the last key press or tap
    uint32_t m_timeoutMinutes = kDefaultTimeoutMinutes;
    bool m_notifying = false;
};
