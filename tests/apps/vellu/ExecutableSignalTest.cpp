// The real `vellu` program told to end by SIGTERM (as at logout or shutdown): it ends
// like a logout, saving what it holds, with exit code 0, instead of dying on the signal.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

#include "apps/vellu/ProgramEnvironment.h"
#include "platform/DevicePath.h"
#include "platform/Registry.h"
#include "support/TestEnvironment.h"

namespace {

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
    QString socket = ProgramRuntimeDir(env) + QStringLiteral("/VelluMainFrmWnd");
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(socket) && clock.elapsed() < 60000
        && process.state() == QProcess::Running)
        process.waitForFinished(50);
    ASSERT_TRUE(QFileInfo::exists(socket));

    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    RegistryKey key;
    uint32_t type = 0, size = 0;
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.QueryValue(u"TopDir", &type, nullptr, &size));
    std::u16string value(size / 2, u'\0');
    ASSERT_TRUE(key.QueryValue(u"TopDir", &type, value.data(), &size));
    while (!value.empty() && value.back() == u'\0')
        value.pop_back();
    EXPECT_EQ(value, FromHostPath(env.HostRoot()));
}

} // namespace
