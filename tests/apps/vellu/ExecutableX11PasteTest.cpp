// SPDX-License-Identifier: GPL-3.0-or-later
// The real `vellu` program on a real X server (Xvfb, the xcb platform plugin), whose
// clipboard belongs to other programs: with nobody owning it, paste must do nothing.
#include "apps/vellu/XvfbProgram.h"

namespace {

class ExecutableX11PasteTest : public XvfbProgramTest
{
protected:
    void SetUp() override
    {
        XvfbProgramTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            StoreSettingsButTheRoot();
    }
};

TEST_F(ExecutableX11PasteTest, CtrlVInANewNoteWithAnEmptyClipboard_LeavesTheProgramRunning)
{
    Launch();
    QStringList windows = WaitForWindows(1);
    ASSERT_EQ(windows.size(), 1) << "on " << m_display.toStdString() << ProgramOutput();

    ASSERT_TRUE(Xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
        QStringLiteral("ctrl+n"), QStringLiteral("ctrl+v"), QStringLiteral("shift+Insert") }));
    EXPECT_FALSE(m_program.waitForFinished(1000)) << ProgramOutput();
    ASSERT_EQ(m_program.state(), QProcess::Running);

    // The keys went to the new note: typing into it makes File > Exit ask to save.
    ASSERT_TRUE(Xdotool({ QStringLiteral("type"), QStringLiteral("after") }));
    ASSERT_TRUE(Xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
        QStringLiteral("ctrl+v"), QStringLiteral("alt+f"), QStringLiteral("x") }));
    windows = WaitForWindows(2, 30000);
    ASSERT_EQ(windows.size(), 2) << "no save question;" << ProgramOutput();
    ASSERT_TRUE(Xdotool({ QStringLiteral("key"), QStringLiteral("n") }));
    ASSERT_TRUE(m_program.waitForFinished(30000));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << ProgramOutput();
    EXPECT_EQ(m_program.exitCode(), 0) << ProgramOutput();
    EXPECT_FALSE(env.HostExists("after.txt"));
}

} // namespace
