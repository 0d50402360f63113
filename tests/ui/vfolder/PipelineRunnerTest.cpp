// SPDX-License-Identifier: GPL-3.0-or-later
// A virtual folder built off the window's thread: the window keeps answering its
// events, input to it is held back, Esc cancels, dialogs of the run stay usable.
#include "ui/vfolder/PipelineRunner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include "crypt/CryptManager.h"
#include "crypt/PasswordManager.h"
#include "platform/LastError.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "support/TestEnvironment.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFStore.h"

namespace {

// Runs a generator, a regex filter and a store through RunPipelineInBackground while a real window
// is up. SetUp lays out 40 plain notes, one encrypted note and 40 more plain notes in folders a, b
// and c, so a full run gives 81 matches and meets the password prompt in the middle. The prompt
// handler is the tests' hook into the run: it is called during the run and can hold it there while
// the window's thread handles events. The chain is owned from its head, and store is only a view
// into it.
class PipelineRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
        Property::Instance().rootFolder = env.DeviceRoot();
        for (int i = 0; i < 40; ++i)
            env.WriteHostFile("a/n" + std::to_string(i) + ".txt", "plain note");
        env.MakeHostDir("b");
        CryptManager cipher;
        ASSERT_TRUE(cipher.Init("pw"));
        ASSERT_TRUE(cipher.EncryptAndStore("secret note", env.DeviceRoot() + u"\\b\\s.chi"));
        for (int i = 0; i < 40; ++i)
            env.WriteHostFile("c/m" + std::to_string(i) + ".txt", "plain note");
        ASSERT_TRUE(passwords.Init(nullptr, nullptr, nullptr));

        head = std::make_unique<VFDirectoryGenerator>(u"", true);
        auto filter = VFRegexFilter::Create(u"note", true, true, false, false, &passwords);
        ASSERT_NE(filter, nullptr);
        auto owned = std::make_unique<VFStore>();
        // The raw pointer is taken before ownership moves into the filter and then into head, so
        // it is valid for as long as head keeps the chain.
        store = owned.get();
        filter->SetSuccessor(std::move(owned));
        head->SetSuccessor(std::move(filter));
        window.resize(200, 100);
        window.show();
    }
    void TearDown() override
    {
        // The handlers set by the tests capture locals by reference, so none may stay installed
        // after its test.
        SetPasswordPromptHandler({});
        passwords.ForgetPassword();
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
    }

    TestEnvironment env;
    PasswordManager passwords;
    std::unique_ptr<VFDirectoryGenerator> head;
    VFStore* store = nullptr;
    QWidget window;
};

TEST_F(PipelineRunnerTest, WhileTheRunWaits_TheWindowAnswersEventsAndEscCancels)
{
    std::atomic<bool> timerFired { false };
    std::atomic<bool> clicked { false };
    // The run waits at the encrypted note's password prompt; meanwhile the window's
    // thread handles its timer, holds back a click, and takes Esc.
    SetPasswordPromptHandler([&](const PasswordRequest&, SecureWString& out) {
        // The deadline keeps a window thread that handles no events from hanging the test; the
        // timerFired expectation then fails instead.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!timerFired.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The events are made on the window's thread, as the window system's are.
        QMetaObject::invokeMethod(
            &window,
            [this] {
                QCoreApplication::postEvent(&window,
                    new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(
                    &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            },
            Qt::QueuedConnection);
        // Leaves the window's thread time to take the click and Esc before the password is given.
        // Without the pause the run could go on to its end before the cancel arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        out.Assign(u"pw");
        return true;
    });
    // A zero timer fires only when the window's thread handles events, which from here on happens
    // inside RunPipelineInBackground.
    QTimer::singleShot(0, &window, [&] { timerFired.store(true); });
    class ClickWatch : public QObject
    {
    public:
        explicit ClickWatch(std::atomic<bool>& flag)
            : m_flag(flag)
        { }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                m_flag.store(true);
            // Returning false lets the event go on, so the watch records a click without being
            // what stops it.
            return false;
        }
        std::atomic<bool>& m_flag;
    } watch(clicked);
    window.installEventFilter(&watch);

    EXPECT_EQ(RunPipelineInBackground(*head, &window), PipelineOutcome::Cancelled);
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    EXPECT_TRUE(timerFired.load());
    EXPECT_FALSE(clicked.load());
    // The notes after the prompt were never passed on.
    EXPECT_LT(store->GetCount(), 81u);
    window.removeEventFilter(&watch);
    // The wait cursor, if the run set one, must be taken back after a cancel too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PipelineRunnerTest, UndisturbedRun_GivesEveryMatchInWalkOrder)
{
    SetPasswordPromptHandler([&](const PasswordRequest&, SecureWString& out) {
        out.Assign(u"pw");
        return true;
    });
    ASSERT_EQ(RunPipelineInBackground(*head, &window), PipelineOutcome::Done);
    ASSERT_EQ(store->GetCount(), 81u);
    // Results 0 to 39 come from a, 40 is the encrypted note and 41 to 80 come from c. Only the
    // folder is checked for the plain notes, so their order within a folder is left open.
    EXPECT_EQ(store->Results()[0]->note->GetMemoPath().substr(0, 2), u"a\\");
    EXPECT_EQ(store->Results()[40]->note->GetMemoPath(), u"b\\s.chi");
    EXPECT_EQ(store->Results()[41]->note->GetMemoPath().substr(0, 2), u"c\\");
}

} // namespace
