// SPDX-License-Identifier: GPL-3.0-or-later
// The real `vellu` program told to end by SIGTERM (as at logout or shutdown), SIGHUP (its
// terminal closed) or SIGINT (Ctrl+C there): it ends like a logout, saving what it holds,
// with exit code 0, instead of dying on the signal, whatever window is up.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

#include <tuple>

#include "apps/vellu/ProgramEnvironment.h"
#include "apps/vellu/XvfbProgram.h"
#include "platform/DevicePath.h"
#include "platform/Registry.h"
#include "support/TestEnvironment.h"

namespace {

// Starts the real program, sends it a signal with kill() and checks both how it ended and what it
// left on disk. The first test runs without a display: it waits for the socket file in the runtime
// folder, signals, then reads "TopDir" back. The parameterized suite uses the Xvfb fixture to
// bring up one of four states before each of three signals. Both wait until the program is up,
// because a signal that comes before a handler is installed simply kills a process.
TEST(ExecutableSignalTest, Sigterm_EndsCleanlyAndStoresTheSettings)
{
    TestEnvironment env;
    QProcessEnvironment environment = ProgramEnvironment(env);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                       : asan + QStringLiteral(":detect_leaks=0"));
    {
        // Everything but "TopDir", which the -root= option gives and the end stores.
        RegistryKey key;
        uint32_t minutes = 5;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"PassTimeOut", REG_DWORD, &minutes, 4));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELLU_EXE_PATH),
        { QStringLiteral("-root=") + QString::fromStdString(env.HostRoot()) });
    ASSERT_TRUE(process.waitForStarted(5000));
    // ProgramEnvironment gave this folder to the program as XDG_RUNTIME_DIR, so the file seen here
    // belongs to this run.
    QString socket = ProgramRuntimeDir(env) + QStringLiteral("/VelluMainFrmWnd");
    QElapsedTimer clock;
    clock.start();
    // waitForFinished serves as a 50 ms sleep that returns early if the program dies; the loop
    // then stops instead of using up the minute.
    while (!QFileInfo::exists(socket) && clock.elapsed() < 60000
        && process.state() == QProcess::Running)
        process.waitForFinished(50);
    ASSERT_TRUE(QFileInfo::exists(socket));

    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    // A process that died on the signal reports CrashExit, and its exit code means nothing then,
    // so both are checked.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    RegistryKey key;
    uint32_t type = 0, size = 0;
    ASSERT_TRUE(key.Create());
    // With no buffer the call only reports the size in bytes; the second call below fills the
    // value.
    ASSERT_TRUE(key.QueryValue(u"TopDir", &type, nullptr, &size));
    // Two bytes make one char16_t: a path of 10 characters stored with its NUL takes 22 bytes,
    // gives 11 units here and is trimmed to 10 below.
    std::u16string value(size / 2, u'\0');
    ASSERT_TRUE(key.QueryValue(u"TopDir", &type, value.data(), &size));
    while (!value.empty() && value.back() == u'\0')
        value.pop_back();
    EXPECT_EQ(value, FromHostPath(env.HostRoot()));
}

// What is up when the signal comes.
enum class Showing {
    // RowName uses these values as indexes into kStates, so the order must be the same in both.
    FirstRunSheet,
    EditedNote,
    SaveQuestion, // File > Exit over the edited note
    FindDialog, // over the edited note
};

class SignalInEveryStateTest : public XvfbProgramTest,
                               public ::testing::WithParamInterface<std::tuple<Showing, int>>
{
};

TEST_P(SignalInEveryStateTest, EndsTheProgramAndSavesTheEditedNote)
{
    auto [showing, number] = GetParam();
    if (showing == Showing::FirstRunSheet) {
        // Neither stored settings nor "-root=" are given on this branch, so the sheet is the
        // window awaited below.
        env.MakeHostDir("../documents/VelluRoot");
        LaunchWith({});
    } else {
        StoreSettingsButTheRoot();
        Launch();
    }
    // Waiting for exactly one window also gives it the focus, which the keys sent below depend on.
    ASSERT_EQ(WaitForWindows(1).size(), 1) << ProgramOutput();
    if (showing != Showing::FirstRunSheet) {
        ASSERT_TRUE(Xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+n") }));
        QTest::qWait(300);
        ASSERT_TRUE(Xdotool({ QStringLiteral("type"), QStringLiteral("ended by signal") }));
        QStringList keys;
        if (showing == Showing::SaveQuestion)
            keys = { QStringLiteral("alt+f"), QStringLiteral("x") };
        if (showing == Showing::FindDialog)
            keys = { QStringLiteral("ctrl+f") };
        if (!keys.isEmpty()) {
            ASSERT_TRUE(Xdotool(QStringList { QStringLiteral("key"), QStringLiteral("--delay"),
                                    QStringLiteral("150") }
                + keys));
            // The dialog counts as a second top-level window next to the main one.
            ASSERT_EQ(WaitForWindows(2, 30000).size(), 2) << "no dialog;" << ProgramOutput();
        } else {
            // A plain edit opens no window that could be waited for, so a fixed pause lets the
            // typed text arrive.
            QTest::qWait(500);
        }
    }
    ASSERT_EQ(m_program.state(), QProcess::Running) << ProgramOutput();

    ASSERT_EQ(::kill(pid_t(m_program.processId()), number), 0);
    ASSERT_TRUE(m_program.waitForFinished(30000)) << "still running after the signal";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << ProgramOutput();
    // Cancelling the first-run sheet ends the program with 1; a signal must give 0 even while that
    // sheet is up.
    EXPECT_EQ(m_program.exitCode(), 0) << ProgramOutput();
    if (showing != Showing::FirstRunSheet) {
        // The typed line serves twice: as the note's content and, with ".txt" added, as its file
        // name.
        EXPECT_EQ(env.ReadHostFile("ended by signal.txt"), "ended by signal");
    }
}

// Test names must be unique within the suite: SaveQuestion with SIGHUP becomes
// "SaveQuestion_Sighup".
std::string RowName(const ::testing::TestParamInfo<std::tuple<Showing, int>>& row)
{
    static const char* const kStates[]
        = { "FirstRunSheet", "EditedNote", "SaveQuestion", "FindDialog" };
    int number = std::get<1>(row.param);
    // Whatever is neither SIGTERM nor SIGHUP is called Sigint, so another signal in the list below
    // needs its own case here.
    const char* name = number == SIGTERM ? "Sigterm" : number == SIGHUP ? "Sighup" : "Sigint";
    return std::string(kStates[int(std::get<0>(row.param))]) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(States, SignalInEveryStateTest,
    ::testing::Combine(::testing::Values(Showing::FirstRunSheet, Showing::EditedNote,
                           Showing::SaveQuestion, Showing::FindDialog),
        ::testing::Values(SIGTERM, SIGHUP, SIGINT)),
    RowName);

} // namespace
