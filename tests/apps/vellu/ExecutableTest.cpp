// SPDX-License-Identifier: GPL-3.0-or-later
// The real `vellu` executable: the single instance and the exit codes.
#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "apps/vellu/ProgramEnvironment.h"
#include "support/TestEnvironment.h"

namespace {

// Runs the executable as a child process and judges it from outside, by its exit code, its output
// and the files in its folders. The fixture prepares one environment whose config, data and
// runtime folders lie below the test's own folder, and each start uses it or a changed copy. The
// instance tests keep a long-running program in m_first, which TearDown kills if it is still
// alive. The print tests build on the same fixture but take the display away and run a program
// that must end by itself.
class ExecutableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QProcessEnvironment environment = ProgramEnvironment(env);
        // Separate folders keep the user's own settings out of the run, and the print tests look
        // into these two to see that nothing was written.
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(env.HostDir() + "/config"));
        environment.insert(
            QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(env.HostDir() + "/data"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment = environment;
    }
    void TearDown() override
    {
        if (m_first.state() != QProcess::NotRunning) {
            m_first.kill();
            // kill() only sends the signal; waiting makes sure the program is gone before its
            // folders and the QProcess are destroyed.
            m_first.waitForFinished(5000);
        }
    }
    // Must come before start(), which hands the environment to the child.
    void Configure(QProcess& process) { process.setProcessEnvironment(m_environment); }

    // Members are destroyed in reverse order, so the folders outlive the process object declared
    // below.
    TestEnvironment env;
    QProcessEnvironment m_environment;
    QProcess m_first;
};

TEST_F(ExecutableTest, SecondStart_RaisesTheFirstAndExitsWithZero)
{
    Configure(m_first);
    m_first.start(QStringLiteral(VELLU_EXE_PATH),
        { QStringLiteral("-root=") + QString::fromStdString(env.HostRoot()) });
    ASSERT_TRUE(m_first.waitForStarted(5000));
    // Wait until the first instance listens.
    QString socket = QString::fromStdString(env.HostDir() + "/runtime/VelluMainFrmWnd");
    // Gives up after 200 waits of 25 ms, about five seconds; the assertion below then reports the
    // missing socket.
    for (int i = 0; i < 200 && !QFile::exists(socket); ++i)
        QTest::qWait(25);
    ASSERT_TRUE(QFile::exists(socket));

    QProcess second;
    Configure(second);
    // No "-root=" is passed: the second start has to find the first one and leave without needing
    // a folder.
    second.start(QStringLiteral(VELLU_EXE_PATH), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

TEST_F(ExecutableTest, StaleSocketFromACrashedRun_IsReplaced)
{
    QString socket = QString::fromStdString(env.HostDir() + "/runtime/VelluMainFrmWnd");
    {
        QFile stale(socket);
        // An ordinary empty file takes the socket's place; binding a local socket to a path that
        // exists fails, so the program has to deal with it first.
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    Configure(m_first);
    m_first.start(QStringLiteral(VELLU_EXE_PATH), {});
    ASSERT_TRUE(m_first.waitForStarted(5000));
    QTest::qWait(1500);
    // A program that took the leftover file for a living instance would have exited by now.
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

} // namespace

namespace {

struct PrintRow
{
    const char* name;
    QStringList arguments;
    // Compared as a prefix only, so the rest of the usage text can change freely.
    const char* outputStart;
};

class ExecutablePrintTest : public ExecutableTest, public ::testing::WithParamInterface<PrintRow>
{
};

// No display, no settings yet: the text comes out and nothing is created or asked.
TEST_P(ExecutablePrintTest, PrintsAndExitsWithZero_WithoutDisplayOrSettings)
{
    const PrintRow& row = GetParam();
    QProcessEnvironment environment = m_environment;
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELLU_EXE_PATH), row.arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::string out = process.readAllStandardOutput().toStdString();
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // check.
    EXPECT_EQ(out.rfind(row.outputStart, 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    for (const char* folder : { "/config", "/data" }) {
        QDir dir(QString::fromStdString(env.HostDir() + folder));
        // A folder that was never created also lists as empty and passes.
        EXPECT_TRUE(dir.entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()) << folder;
    }
}

// The version row includes the newline, so nothing may follow the number on its line. The last row
// shows that help wins over a root given before it.
const PrintRow kPrintRows[] = {
    { "Help", { QStringLiteral("--help") }, "usage: vellu " },
    { "ShortHelp", { QStringLiteral("-h") }, "usage: vellu " },
    { "Version", { QStringLiteral("--version") }, "vellu " VELLU_VERSION "\n" },
    { "HelpWithRoot", { QStringLiteral("-root=/nowhere"), QStringLiteral("--help") },
        "usage: vellu " },
};

INSTANTIATE_TEST_SUITE_P(Options, ExecutablePrintTest, ::testing::ValuesIn(kPrintRows),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
