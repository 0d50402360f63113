// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/PasswordManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "messages/Notice.h"
#include "platform/LastError.h"
#include "platform/Time.h"
#include "support/TestEnvironment.h"

namespace {

// Runs a PasswordManager against a scripted prompt, a fake timer and a test clock, so minutes and
// hours pass without waiting. A test queues the prompt's answer, requests the password, then moves
// the clock and lets a check run. Moving the clock alone expires nothing: the password goes only
// when CheckTimeout finds more idle time than the limit. The fixture's time-out handler counts its
// calls and forgets the password, which is how the tests see an expiry. Times are in milliseconds.
constexpr uint32_t kMinute = 60000;

// Stands for timer 104 on the main window; the test plays its ticks.
class FakeCheckTimer : public PasswordCheckTimer
{
public:
    bool StartCheckTimer(uint32_t periodMs) override
    {
        starts.push_back(periodMs);
        // Fails one start only and then resets itself, so a retry in the same test succeeds. The
        // period is recorded even for the failed start.
        if (failNextStart) {
            failNextStart = false;
            return false;
        }
        running = true;
        return true;
    }
    void StopCheckTimer() override
    {
        ++stops;
        running = false;
    }

    std::vector<uint32_t> starts;
    int stops = 0;
    bool running = false;
    bool failNextStart = false;
};

class PasswordManagerTest : public ::testing::Test
{
protected:
    // The time-out is given in minutes, the clock in milliseconds. The clock is fixed before any
    // password is held, so idle time is exactly what a test adds. SYSTEMTIME has the weekday
    // third, so 14 is the day and 9:30 the time.
    void SetUp() override
    {
        manager.SetTimeout(5);
        TestClock clock;
        clock.localTime = SYSTEMTIME { 2024, 3, 0, 14, 9, 30, 0, 0 };
        clock.ticks = 1000;
        SetTestClock(clock);
        manager.Init(&owner, &timer, [this] {
            ++timeouts;
            manager.ForgetPassword();
        });
    }
    // Drops the fixed clock, which would otherwise outlive this fixture and reach later tests.
    void TearDown() override { SetTestClock(std::nullopt); }

    // Expects that the prompt was not cancelled, so a null result here means some other failure.
    // The cancel test calls GetPassword directly for that reason.
    const char* Ask(bool confirm = false)
    {
        bool cancelled = false;
        const char* password = manager.GetPassword(&cancelled, confirm);
        EXPECT_FALSE(cancelled);
        return password;
    }

    // One tick of the check timer after `minutes` more minutes, as the main frame runs it.
    void TimerTickAfter(uint32_t ms)
    {
        AdvanceTestClock(ms);
        // A stopped timer gives no tick. A long step is also a single tick: four minutes in one
        // call means one check at the end, not four.
        if (timer.running)
            manager.CheckTimeout();
    }

    TestEnvironment env;
    ScriptedPasswordPrompt prompt;
    int owner = 0;
    FakeCheckTimer timer;
    int timeouts = 0;
    PasswordManager manager;
};

TEST_F(PasswordManagerTest, GetPassword_AsksOnceAndThenHoldsThePassword)
{
    prompt.Answer(u"secret");
    const char* first = Ask();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "secret");
    // The same pointer comes back, so the held password is handed out again, and asking with
    // confirm set does not bring up a second prompt.
    EXPECT_EQ(Ask(true), first);
    EXPECT_EQ(prompt.CallCount(), 1);
    ASSERT_EQ(prompt.Requests().size(), 1u);
    EXPECT_EQ(prompt.Requests()[0].owner, &owner);
    EXPECT_FALSE(prompt.Requests()[0].confirm);
    // The check period is one minute although the time-out is five, so expiry is noticed up to a
    // minute late.
    EXPECT_EQ(timer.starts, std::vector<uint32_t> { 60000 });
    EXPECT_TRUE(manager.HasPassword());
}

TEST_F(PasswordManagerTest, HoldPassword_ReplacesTheHeldOneAndRunsTheTimeOutFromNow)
{
    prompt.Answer(u"first");
    ASSERT_STREQ(Ask(), "first");
    TimerTickAfter(4 * kMinute);
    ASSERT_TRUE(manager.HoldPassword("second"));
    EXPECT_STREQ(Ask(), "second"); // held: nothing asked
    EXPECT_EQ(prompt.CallCount(), 1);
    EXPECT_TRUE(timer.running);
    // The clock starts again at the new password.
    TimerTickAfter(4 * kMinute);
    // Eight minutes after the first password but four after the second. Counting from the first
    // would already have dropped it; two more minutes make six, which is over the limit.
    EXPECT_TRUE(manager.HasPassword());
    TimerTickAfter(2 * kMinute);
    EXPECT_FALSE(manager.HasPassword());
    EXPECT_EQ(timeouts, 1);
}

TEST_F(PasswordManagerTest, GetPassword_PassesTheConfirmFlag)
{
    prompt.Answer(u"secret");
    ASSERT_NE(Ask(true), nullptr);
    ASSERT_EQ(prompt.Requests().size(), 1u);
    EXPECT_TRUE(prompt.Requests()[0].confirm);
}

TEST_F(PasswordManagerTest, GetPassword_CancelSetsTheFlagAndHoldsNothing)
{
    prompt.Cancel();
    bool cancelled = false;
    EXPECT_EQ(manager.GetPassword(&cancelled, false), nullptr);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(manager.HasPassword());
    // A timer started here would tick with no password to guard.
    EXPECT_TRUE(timer.starts.empty());
}

TEST_F(PasswordManagerTest, GetPassword_ConvertsToTheSystemCodePage)
{
    env.SetCodePage("CP1252");
    prompt.Answer(u"caf\u00e9");
    const char* password = Ask();
    ASSERT_NE(password, nullptr);
    // In CP1252 the last letter is the single byte E9; UTF-8 would give the two bytes C3 A9.
    EXPECT_EQ(std::string(password), std::string("caf\xE9"));
}

TEST_F(PasswordManagerTest, GetPassword_TimerFailurePostsSetTimerFailedAndAsksAgainNextTime)
{
    timer.failNextStart = true;
    prompt.Answer(u"secret");
    // The user did answer, so this is null without the cancelled flag. A password that no timer
    // watches would never expire, so it is not kept.
    EXPECT_EQ(Ask(), nullptr);
    EXPECT_FALSE(manager.HasPassword());
    EXPECT_EQ(TakeNotices(),
        (std::vector<Notice> {
            Notice { kMsgSetTimerFailed, 0, {}, u"ERROR", MB_OK | MB_ICONERROR } }));

    prompt.Answer(u"secret");
    EXPECT_NE(Ask(), nullptr);
    EXPECT_EQ(prompt.CallCount(), 2);
}

TEST_F(PasswordManagerTest, ForgetPassword_StopsTheTimerAndTheNextRequestAsks)
{
    prompt.Answer(u"first");
    ASSERT_NE(Ask(), nullptr);
    manager.ForgetPassword();
    EXPECT_FALSE(manager.HasPassword());
    EXPECT_EQ(timer.stops, 1);
    // Forgetting with nothing held is harmless and does not stop the timer a second time.
    manager.ForgetPassword();
    EXPECT_EQ(timer.stops, 1);

    prompt.Answer(u"second");
    const char* password = Ask();
    ASSERT_NE(password, nullptr);
    EXPECT_STREQ(password, "second");
}

TEST_F(PasswordManagerTest, CheckTimeout_ForgetsAfterMoreThanFiveAndAtMostSixMinutes)
{
    prompt.Answer(u"secret");
    ASSERT_NE(Ask(), nullptr);
    manager.Touch();
    for (int minute = 1; minute <= 5; ++minute) {
        TimerTickAfter(kMinute);
        EXPECT_TRUE(manager.HasPassword()) << "minute " << minute;
    }
    // Exactly five minutes is not yet more than the time-out.
    manager.CheckTimeout();
    EXPECT_TRUE(manager.HasPassword());
    // The sixth tick: 360000 ms idle against a limit of 300000.
    TimerTickAfter(kMinute);
    EXPECT_FALSE(manager.HasPassword());
    EXPECT_EQ(timeouts, 1);
}

TEST_F(PasswordManagerTest, CheckTimeout_TheIdleCheckFiresJustPastTheTimeOut)
{
    prompt.Answer(u"secret");
    ASSERT_NE(Ask(), nullptr);
    AdvanceTestClock(5 * kMinute);
    manager.CheckTimeout();
    EXPECT_EQ(timeouts, 0);
    // One millisecond decides: 300000 is still within the limit, 300001 is past it.
    AdvanceTestClock(1);
    manager.CheckTimeout();
    EXPECT_EQ(timeouts, 1);
}

TEST_F(PasswordManagerTest, CheckTimeout_InputEveryMinuteKeepsThePassword)
{
    prompt.Answer(u"secret");
    ASSERT_NE(Ask(), nullptr);
    for (int minute = 0; minute < 120; ++minute) {
        TimerTickAfter(kMinute);
        // Comes after the tick, so each check sees one idle minute, although two hours pass in
        // total.
        manager.Touch();
    }
    EXPECT_TRUE(manager.HasPassword());
    EXPECT_EQ(timeouts, 0);
}

TEST_F(PasswordManagerTest, CheckTimeout_SixtyMinutesKeepsTheWholeHour)
{
    // Replaces the five minutes from SetUp after Init has run. The sixtieth tick lands exactly on
    // the limit and keeps the password; the sixty-first drops it.
    manager.SetTimeout(60);
    prompt.Answer(u"secret");
    ASSERT_NE(Ask(), nullptr);
    for (int minute = 0; minute < 60; ++minute)
        TimerTickAfter(kMinute);
    EXPECT_TRUE(manager.HasPassword());
    TimerTickAfter(kMinute);
    EXPECT_FALSE(manager.HasPassword());
}

TEST_F(PasswordManagerTest, CheckTimeout_NothingHeldNeverNotifies)
{
    AdvanceTestClock(100 * kMinute);
    manager.CheckTimeout();
    EXPECT_EQ(timeouts, 0);
}

TEST_F(PasswordManagerTest, CheckTimeout_SurvivesTheTickCounterWrapping)
{
    TestClock clock;
    clock.localTime = SYSTEMTIME { 2024, 3, 0, 14, 9, 30, 0, 0 };
    // The counter starts 60000 ms below its 32-bit maximum. Two minutes later it has wrapped to
    // 59999, and only a 32-bit unsigned difference still gives 120000 ms. A plain comparison of
    // the two values would go wrong here.
    clock.ticks = 0xFFFFFFFFu - kMinute;
    SetTestClock(clock);
    prompt.Answer(u"secret");
    ASSERT_NE(Ask(), nullptr);
    TimerTickAfter(2 * kMinute);
    EXPECT_TRUE(manager.HasPassword());
    TimerTickAfter(4 * kMinute);
    EXPECT_FALSE(manager.HasPassword());
}

TEST_F(PasswordManagerTest, CheckTimeout_WithoutAHandlerForgetsItself)
{
    PasswordManager bare;
    // No owner, timer or handler: the password must still be held without a timer, and the check
    // has to forget it with nobody to call.
    bare.Init(nullptr, nullptr, nullptr);
    prompt.Answer(u"secret");
    bool cancelled = false;
    ASSERT_NE(bare.GetPassword(&cancelled, false), nullptr);
    AdvanceTestClock(6 * kMinute);
    bare.CheckTimeout();
    EXPECT_FALSE(bare.HasPassword());
}

TEST_F(PasswordManagerTest, CheckTimeout_IsNotReenteredWhileTheOwnerHandlesIt)
{
    PasswordManager nested;
    int calls = 0;
    nested.Init(nullptr, nullptr, [&] {
        // The password is still held and overdue at this point, so the inner check would call the
        // handler again, and again from there, if the manager did not block re-entry.
        ++calls;
        nested.CheckTimeout(); // the owner's "save?" box runs the event loop
        nested.ForgetPassword();
    });
    prompt.Answer(u"secret");
    bool cancelled = false;
    ASSERT_NE(nested.GetPassword(&cancelled, false), nullptr);
    AdvanceTestClock(6 * kMinute);
    nested.CheckTimeout();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(nested.HasPassword());
}

} // namespace
