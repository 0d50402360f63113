// SPDX-License-Identifier: GPL-3.0-or-later
// The real `vellu` program with "-root=": the folder given replaces the stored one for
// the run (so no first-run sheet is needed without one) and becomes "TopDir" at exit.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "apps/vellu/ProgramEnvironment.h"
#include "platform/DevicePath.h"
#include "platform/Registry.h"
#include "support/TestEnvironment.h"
#include "ui/settings/VncKeyboard.h"

namespace {

class ExecutableRootOptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_runtime = ProgramRuntimeDir(env);
        m_environment = ProgramEnvironment(env);
        // The exit code is the subject here; leaks inside Qt's VNC plugin are not ours.
        QString asan = m_environment.value(QStringLiteral("ASAN_OPTIONS"));
        m_environment.insert(QStringLiteral("ASAN_OPTIONS"),
            asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                           : asan + QStringLiteral(":detect_leaks=0"));
        // Only "TopDir" is missing: without an override the first-run sheet would open.
        RegistryKey key;
        uint32_t minutes = 5;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"PassTimeOut", REG_DWORD, &minutes, 4));
    }
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    static std::u16string StoredRoot()
    {
        RegistryKey key;
        uint32_t type = 0, size = 0;
        if (!key.Create() || !key.QueryValue(u"TopDir", &type, nullptr, &size))
            return u"<none>";
        std::u16string value(size / 2, u'\0');
        if (!key.QueryValue(u"TopDir", &type, value.data(), &size))
            return u"<none>";
        while (!value.empty() && value.back() == u'\0')
            value.pop_back();
        return value;
    }

    // Runs the program with `argument`, then leaves it through File > Exit.
    void RunAndExit(const QString& argument)
    {
        quint16 port = VncKeyboard::FreePort();
        ASSERT_NE(port, 0);
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
            QStringLiteral("vnc:size=800x600:port=%1").arg(port));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(VELLU_EXE_PATH), { argument });
        ASSERT_TRUE(m_process.waitForStarted(5000));
        ASSERT_TRUE(m_keyboard.Connect(port, 10000))
            << m_process.readAllStandardError().toStdString();
        // The window is up once its single-instance socket exists (slow under the
        // sanitizers, so the waits are generous and end as soon as they can).
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(m_runtime + QStringLiteral("/VelluMainFrmWnd"))
            && clock.elapsed() < 60000 && m_process.state() == QProcess::Running)
            m_process.waitForFinished(100);
        // Alt+F opens the File menu, x chooses "E&xit". Without a window manager nothing
        // activates the window: a second start does, by asking the running one to come to
        // the front.
        while (m_process.state() != QProcess::NotRunning && clock.elapsed() < 150000) {
            QProcess second;
            QProcessEnvironment offscreen = m_environment;
            offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            second.setProcessEnvironment(offscreen);
            second.start(QStringLiteral(VELLU_EXE_PATH), {});
            second.waitForFinished(30000);
            m_keyboard.Send(VncKeyboard::kAlt, true);
            m_keyboard.Press('f');
            m_keyboard.Send(VncKeyboard::kAlt, false);
            if (m_process.waitForFinished(1000))
                break;
            m_keyboard.Press('x');
            if (m_process.waitForFinished(4000))
                break;
            // A menu left open by a lost key would swallow the next try.
            m_keyboard.Press(VncKeyboard::kEscape);
            m_keyboard.Press(VncKeyboard::kEscape);
        }
        ASSERT_EQ(m_process.state(), QProcess::NotRunning);
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0)
            << "a first-run sheet ends with 1: " << m_process.readAllStandardError().toStdString();
    }

    TestEnvironment env;
    QString m_runtime;
    QProcessEnvironment m_environment;
    QProcess m_process;
    VncKeyboard m_keyboard;
};

TEST_F(ExecutableRootOptionTest, OverrideWithTrailingSlashesIsUsedAndStoredAtExit)
{
    RunAndExit(
        QStringLiteral("-root=") + QString::fromStdString(env.HostRoot()) + QStringLiteral("//"));
    EXPECT_EQ(StoredRoot(), FromHostPath(env.HostRoot()));
}

TEST_F(ExecutableRootOptionTest, QuotedOverrideWithSpaces)
{
    std::string spaced = env.HostDir() + "/my notes";
    QDir().mkpath(QString::fromStdString(spaced));
    RunAndExit(QStringLiteral("-ROOT=\"") + QString::fromStdString(spaced) + QStringLiteral("\""));
    EXPECT_EQ(StoredRoot(), FromHostPath(spaced));
}

} // namespace
