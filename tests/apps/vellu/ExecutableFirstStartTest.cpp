// SPDX-License-Identifier: GPL-3.0-or-later
// The real `vellu` program on its first start, answered through a VNC keyboard.
#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "apps/vellu/ProgramEnvironment.h"
#include "platform/Registry.h"
#include "support/TestEnvironment.h"
#include "ui/settings/VncKeyboard.h"

namespace {

class ExecutableFirstStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.MakeHostDir("../documents/VelluRoot");
        m_environment = ProgramEnvironment(env);
    }
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the program on the VNC platform with the test's settings folders.
    void Launch()
    {
        quint16 port = VncKeyboard::FreePort();
        ASSERT_NE(port, 0);
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
            QStringLiteral("vnc:size=800x600:port=%1").arg(port));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(VELLU_EXE_PATH), {});
        ASSERT_TRUE(m_process.waitForStarted(5000));
        ASSERT_TRUE(m_keyboard.Connect(port, 10000))
            << "state " << m_process.state() << " exit " << m_process.exitCode() << " "
            << m_process.readAllStandardError().toStdString();
        ASSERT_EQ(m_process.state(), QProcess::Running);
    }

    // Presses `keysym` until `done` holds (a key pressed before the sheet is up is lost).
    template <typename Condition> bool PressUntil(uint32_t keysym, Condition done)
    {
        for (int i = 0; i < 100; ++i) {
            m_keyboard.Press(keysym);
            if (m_process.waitForFinished(100) || done())
                return true;
        }
        return done();
    }

    static bool StoredRootExists()
    {
        RegistryKey key;
        uint32_t type = 0, size = 0;
        return key.Create() && key.QueryValue(u"TopDir", &type, nullptr, &size);
    }

    TestEnvironment env;
    QProcessEnvironment m_environment;
    QProcess m_process;
    VncKeyboard m_keyboard;
};

TEST_F(ExecutableFirstStartTest, CancelledSheet_EndsTheProgramWithExitCodeOne)
{
    Launch();
    ASSERT_TRUE(PressUntil(
        VncKeyboard::kEscape, [this] { return m_process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 1);
    EXPECT_FALSE(StoredRootExists());
}

TEST_F(ExecutableFirstStartTest, ConfirmedSheet_SavesSoTheNextStartHasNoSheet)
{
    Launch();
    ASSERT_TRUE(PressUntil(VncKeyboard::kReturn, [] { return StoredRootExists(); }));
    EXPECT_EQ(m_process.state(), QProcess::Running);
    m_process.kill();
    ASSERT_TRUE(m_process.waitForFinished(5000));

    Launch();
    // A first-run sheet would take Escape and end the program with code 1; the main
    // window's tree ignores it.
    for (int i = 0; i < 15; ++i) {
        m_keyboard.Press(VncKeyboard::kEscape);
        EXPECT_FALSE(m_process.waitForFinished(100)) << "exit code " << m_process.exitCode();
    }
    EXPECT_EQ(m_process.state(), QProcess::Running);
}

} // namespace
