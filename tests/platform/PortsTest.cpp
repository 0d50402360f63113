// SPDX-License-Identifier: GPL-3.0-or-later
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "support/TestEnvironment.h"

namespace {

class PortsTest : public testing::Test
{
protected:
    TestEnvironment env;
};

TEST_F(PortsTest, MessageBoxGoesToTheHandlerWithTheModalFlagRaised)
{
    bool modalInside = false;
    MessageBoxHandler previous = SetMessageBoxHandler(
        [&](OwnerWindow, std::u16string_view text, std::u16string_view caption, uint32_t style) {
            // Sampled inside the handler, the only moment when the flag is expected to be up.
            modalInside = IsModalUiActive();
            EXPECT_EQ(text, u"Memo has been modified. Save changes?");
            EXPECT_EQ(caption, u"Vellu");
            EXPECT_EQ(style, MB_YESNOCANCEL | MB_ICONQUESTION);
            return IDNO;
        });
    EXPECT_FALSE(IsModalUiActive());
    EXPECT_EQ(ShowMessageBox(nullptr, u"Memo has been modified. Save changes?", u"Vellu",
                  MB_YESNOCANCEL | MB_ICONQUESTION),
        IDNO);
    EXPECT_TRUE(modalInside);
    EXPECT_FALSE(IsModalUiActive());
    // The handler refers to a local variable, so it must be replaced before this function returns.
    SetMessageBoxHandler(std::move(previous));
}

TEST_F(PortsTest, ScriptedMessageBoxesAnswerInOrderAndRecord)
{
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDYES);
    boxes.Answer(IDCANCEL);
    EXPECT_EQ(ShowMessageBox(nullptr, u"one", u"Warning", MB_YESNO), IDYES);
    // The scripted answer comes back as given, even though a box with only an OK button is asked
    // to return IDCANCEL.
    EXPECT_EQ(ShowMessageBox(nullptr, u"two", u"ERROR", MB_OK | MB_ICONERROR), IDCANCEL);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].text, u"two");
    EXPECT_EQ(boxes.Calls()[1].caption, u"ERROR");
    EXPECT_EQ(boxes.Calls()[1].style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
}

TEST_F(PortsTest, UnscriptedMessageBoxFailsTheTestAndCancels)
{
    ScriptedMessageBoxes boxes;
    // Static because EXPECT_NONFATAL_FAILURE cannot use local variables of the enclosing function.
    static int result = 0;
    // The expected failure is caught here and must mention the box's text, so that an unexpected
    // box can be identified.
    EXPECT_NONFATAL_FAILURE(
        result = ShowMessageBox(nullptr, u"surprise", u"ERROR", MB_OK), "surprise");
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(PortsTest, ScriptedPasswordPromptAnswersFromAWorkerThread)
{
    ScriptedPasswordPrompt prompt;
    prompt.Answer(u"secret");
    prompt.Cancel();
    SecureWString first, second;
    // Each starts as the opposite of the expected result.
    bool firstOk = false, secondOk = true;
    std::thread worker([&] {
        firstOk = PromptPassword(PasswordRequest { nullptr, true }, first);
        secondOk = PromptPassword(PasswordRequest {}, second);
    });
    worker.join();
    EXPECT_TRUE(firstOk);
    EXPECT_EQ(first.View(), u"secret");
    EXPECT_FALSE(secondOk);
    // A cancelled prompt returns false and leaves the output empty.
    EXPECT_TRUE(second.Empty());
    EXPECT_EQ(prompt.CallCount(), 2);
    EXPECT_TRUE(prompt.Requests()[0].confirm);
}

TEST_F(PortsTest, ModalUiScopeRestoresThePreviousState)
{
    SetModalUiActive(false);
    {
        ModalUiScope outer;
        EXPECT_TRUE(IsModalUiActive());
        {
            ModalUiScope inner;
        }
        // The inner scope found the flag raised and must leave it raised. Simply clearing it on
        // exit would break nested dialogs.
        EXPECT_TRUE(IsModalUiActive());
    }
    EXPECT_FALSE(IsModalUiActive());
}

using PortsDeathTest = PortsTest;

// Each block runs in a child process, so clearing the handlers there does not affect this one. The
// suite name ends in DeathTest, which makes GoogleTest run it ahead of ordinary suites.
TEST_F(PortsDeathTest, NoHandlerAbortsWithADiagnostic)
{
    // This style starts the test program anew for the child instead of only forking, which matters
    // once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetMessageBoxHandler({});
            ShowMessageBox(nullptr, u"nobody answers", u"ERROR", MB_OK);
        },
        testing::HasSubstr("nobody answers"));
    EXPECT_DEATH(
        {
            SetPasswordPromptHandler({});
            SecureWString out;
            (void)PromptPassword(PasswordRequest {}, out);
        },
        testing::HasSubstr("password prompt"));
}

} // namespace
