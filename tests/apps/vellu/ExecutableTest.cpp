// The real `vellu` executable: the single instance and the exit codes.
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "apps/vellu/ProgramEnvironment.h"
#include "support/TestEnvironment.h"

namespace {

// Runs the built program as child processes and watches them from outside, through the socket file
// in the runtime folder, the process state and the exit code. Both starts in a test share one
// environment whose config, data and runtime folders lie below the test's temporary folder, which
// is how the second finds the first. Configure() must come before start(), as a process takes its
// environment when it starts. TearDown kills a first instance still running before the folder
// goes.
class ExecutableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QProcessEnvironment environment = ProgramEnvironment(env);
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
            m_first.waitForFinished(5000);
        }
    }
    void Configure(QProcess& process) { process.setProcessEnvironment(m_environment); }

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
    // Polls for about 5 seconds at most (200 waits of 25 ms). Starting the second process earlier
    // could make it the first to listen.
    for (int i = 0; i < 200 && !QFile::exists(socket); ++i)
        QTest::qWait(25);
    ASSERT_TRUE(QFile::exists(socket));

    QProcess second;
    Configure(second);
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
        // A plain file with no listener behind it stands in for the socket. SetUp has already made
        // the runtime folder, so the open can succeed.
        QFile stale(socket);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    Configure(m_first);
    m_first.start(QStringLiteral(VELLU_EXE_PATH), {});
    ASSERT_TRUE(m_first.waitForStarted(5000));
    // A fixed wait, because the socket path exists from the start and polling for it would prove
    // nothing.
    QTest::qWait(1500);
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

} // namespace
