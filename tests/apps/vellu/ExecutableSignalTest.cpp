// The real `vellu` program ended by a signal while a note holds unsaved text: the text
// is saved as "Yes" would save it, without a question, and the program ends normally.
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include "apps/vellu/ProgramEnvironment.h"
#include "settings/Property.h"
#include "support/TestEnvironment.h"
#include "ui/frame/WindowTestSettings.h"
#include "ui/settings/VncKeyboard.h"

namespace {

struct SignalRow
{
    const char* name;
    int signal;
};

class ExecutableSignalTest : public ::testing::TestWithParam<SignalRow>
{
protected:
    void SetUp() override
    {
        env.WriteHostFile("old.txt", "old\r\n");
        Property& property = Property::Instance();
        property.ResetForTests();
        ApplyWindowTestSettings(property, env);
        ASSERT_TRUE(property.Save());
        property.ResetForTests();
    }
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        Property::Instance().ResetForTests();
    }

    void Launch()
    {
        quint16 port = VncKeyboard::FreePort();
        ASSERT_NE(port, 0);
        QProcessEnvironment environment = ProgramEnvironment(env);
        // The exit code is checked; Qt's process-lifetime allocations are not leaks of ours.
        QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                           : asan + QStringLiteral(":detect_leaks=0"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
            QStringLiteral("vnc:size=800x600:port=%1").arg(port));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(VELLU_EXE_PATH), {});
        ASSERT_TRUE(m_process.waitForStarted(5000));
        ASSERT_TRUE(m_keyboard.Connect(port, 10000))
            << m_process.readAllStandardError().toStdString();
        // The window listens for a second start once it is up.
        QString socket = ProgramRuntimeDir(env) + QStringLiteral("/VelluMainFrmWnd");
        for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
            QTest::qWait(50);
        QTest::qWait(500);
    }
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            m_keyboard.Press(*c == '\n' ? VncKeyboard::kReturn : uint32_t(uint8_t(*c)));
    }

    TestEnvironment env;
    QProcess m_process;
    VncKeyboard m_keyboard;
};

TEST_P(ExecutableSignalTest, UnsavedNote_IsSavedWithoutAQuestionAndTheProgramEnds)
{
    Launch();
    constexpr uint32_t kControl = 0xffe3;
    m_keyboard.Send(kControl, true);
    m_keyboard.Press('n');
    m_keyboard.Send(kControl, false);
    QTest::qWait(300);
    Type("Kept\nunsaved text");
    QTest::qWait(500);
    ASSERT_EQ(m_process.state(), QProcess::Running);
    ASSERT_FALSE(env.HostExists("Kept.txt"));
    ::kill(pid_t(m_process.processId()), GetParam().signal);
    ASSERT_TRUE(m_process.waitForFinished(10000)) << "still running after the signal";
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    ASSERT_TRUE(env.HostExists("Kept.txt")) << m_process.readAllStandardError().toStdString();
    EXPECT_EQ(env.ReadHostFile("Kept.txt"), "Kept\r\nunsaved text");
    EXPECT_EQ(env.ReadHostFile("old.txt"), "old\r\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, ExecutableSignalTest,
    ::testing::Values(SignalRow { "SIGTERM", SIGTERM }, SignalRow { "SIGHUP", SIGHUP }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
