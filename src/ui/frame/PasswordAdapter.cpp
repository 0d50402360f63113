// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/PasswordAdapter.h"

#include "crypt/PasswordManager.h"
#include "platform/Ports.h"
#include "ui/common/QtText.h"
#include "ui/frame/MainFrame.h"

namespace {

// Timer 104 on the main window: a QTimer the frame owns.
class FrameCheckTimer : public PasswordCheckTimer
{
public:
    explicit FrameCheckTimer(MainFrame& frame)
        : m_frame(frame)
    { }
    bool StartCheckTimer(uint32_t periodMs) override
    {
        m_frame.StartPasswordTimer(int(periodMs));
        return true;
    }
    void StopCheckTimer() override { m_frame.StopPasswordTimer(); }

private:
    MainFrame& m_frame;
};

} // namespace

std::unique_ptr<PasswordCheckTimer> InitPasswordManager(PasswordManager& manager, MainFrame& frame)
{
    auto timer = std::make_unique<FrameCheckTimer>(frame);
    manager.Init(ToOwner(&frame), timer.get(), [&frame] { frame.OnTimer(0); });
    return timer;
}

bool HasPassword(const PasswordManager& manager)
{
    return manager.HasPassword();
}

void ForgetPassword(PasswordManager& manager)
{
    manager.ForgetPassword();
}

void TouchPassword(PasswordManager& manager)
{
    manager.Touch();
}

void SetPasswordTimeout(PasswordManager& manager, uint32_t minutes)
{
    manager.SetTimeout(minutes);
}

void CheckPasswordTimeout(PasswordManager& manager)
{
    // While a modal dialog or box is up the check waits for it to close: the tree search's
    // worker may be decrypting with the held password inside its progress dialog, and
    // forgetting it then would pull the key from under it.
    if (IsModalUiActive())
        return;
    manager.CheckTimeout();
}
