// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window (the save question's answers and what the close writes) and the
// settings the window takes back from a confirmed options sheet.
#include "FrameFixture.h"

#include <QMouseEvent>

#include "crypt/PasswordManager.h"
#include "store/Repository.h"
#include "ui/common/CommandIds.h"

namespace {

// Takes the main window through closing, restarting and a confirmed options sheet, and checks what
// reaches the files and the stored settings. The close tests change the layout with a splitter
// drag and commands, close the window, and then load the placement, the bands and the properties
// again. The options test puts a sheet without any dialog in place of the real one and lets it
// edit the shared Property instance. All of them build on FrameFixture, which supplies the frame,
// the scripted message boxes and the password prompt.
class CloseSequenceTest : public FrameFixture
{
protected:
    void DragSplitterTo(int x)
    {
        int y = Frame().PaneArea().center().y();
        // Two pixels right of the tree's edge is where the press takes hold of the splitter.
        QPoint from(Frame().TreeWidth() + 2, y);
        QMouseEvent press(QEvent::MouseButtonPress, from, Frame().mapToGlobal(from), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &press);
        QPoint to(x, y);
        // No move event comes between press and release, so the new width follows from the release
        // point alone: DragSplitterTo(200) ends with a tree 200 wide.
        QMouseEvent release(QEvent::MouseButtonRelease, to, Frame().mapToGlobal(to), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &release);
        Pump();
    }
};

TEST_F(CloseSequenceTest, CloseAnsweredNo_QuitsAndWritesTheLayoutButNotTheNote)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    DragSplitterTo(200);
    ASSERT_EQ(Frame().TreeWidth(), 200);
    // Both commands are toggles. From the fixture's start state they hide the status bar and turn
    // wrapping off, which the stored values below must show.
    Frame().OnCommand(cmd::StatusBar);
    Frame().OnCommand(cmd::WrapText);
    prompt.Answer(u"pw");
    // Puts a password in the cache, so that the check after the close shows that closing dropped
    // it.
    ASSERT_NE(Frame().Passwords().GetPassword(nullptr, false), nullptr);
    TypeIntoNote("a");
    boxes.Answer(IDNO);
    ASSERT_TRUE(CloseWindow());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Memo has been modified. Save changes?");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Confirm");
    EXPECT_EQ(boxes.Calls()[0].style, uint32_t(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_TRUE(Frame().HasQuit());
    EXPECT_EQ(Frame().QuitCode(), 0);
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\n");
    EXPECT_FALSE(Frame().Passwords().HasPassword());

    std::optional<WinSize> placement = LoadWinSize();
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->paneWidth, 200);
    // The stored rectangle is that of the whole window with its borders, hence frameGeometry() and
    // not the client width.
    EXPECT_EQ(placement->right - placement->left, Frame().frameGeometry().width());
    RebarBandInfo bands[2];
    EXPECT_TRUE(LoadRebarPos(bands, 2));
    Property& property = Property::Instance();
    // Clears the values in memory first, so what Load brings back can only be what the close
    // wrote.
    property.ResetForTests();
    ASSERT_TRUE(property.Load());
    EXPECT_NE(property.hideStatusBar, 0u);
    EXPECT_EQ(property.wrapText, 0u);
}

TEST_F(CloseSequenceTest, NextStart_TakesTheTreeWidthAndTheBarsFromTheLastClose)
{
    StartFrame();
    DragSplitterTo(150);
    Frame().OnCommand(cmd::StatusBar);
    Frame().OnCommand(cmd::WrapText);
    ASSERT_TRUE(CloseWindow());
    RestartFrame([](Property& p) {
        // StartFrame writes its own defaults; keep what the close stored.
        p.hideStatusBar = 1;
        p.wrapText = 0;
    });
    EXPECT_EQ(Frame().TreeWidth(), 150);
    EXPECT_EQ(Tree().width(), 150);
    EXPECT_FALSE(Bars().Status()->isVisible());
    EXPECT_FALSE(Bars().IsMenuChecked(cmd::StatusBar));
    EXPECT_FALSE(Bars().IsMenuChecked(cmd::WrapText));
    // With wrapping stored as off, the editor named 107 has to be the active one after the
    // restart.
    EXPECT_EQ(Detail().ActiveEditor()->objectName(), QStringLiteral("107"));
}

TEST_F(CloseSequenceTest, WithDisableSaveDialog_ClosingSavesWithoutAQuestion)
{
    env.WriteHostFile("a.txt", "a\r\n");
    // No answer is queued for a message box here, and the empty call list below shows that none
    // was asked for.
    StartFrame([](Property& p) { p.disableSaveDlg = 1; });
    TypeIntoNote("a");
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(boxes.Calls().empty());
    // The typed text follows the line break that ends the file, so "a\r\n" becomes "a\r\ntyped".
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\ntyped");
}

TEST_F(CloseSequenceTest, LeavingTwoPanes_StoresTheTreeWidthForTheNextTime)
{
    StartFrame();
    DragSplitterTo(120);
    // The frame starts with two panes, so this command leaves that mode. The width of 120 has to
    // be stored at this moment, before any close.
    Frame().OnCommand(cmd::TwoPanes);
    Pump();
    std::optional<WinSize> placement = LoadWinSize();
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->paneWidth, 120);
    // Closing in one-pane mode keeps the stored width.
    ASSERT_TRUE(CloseWindow());
    placement = LoadWinSize();
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->paneWidth, 120);
}

} // namespace

namespace {

// A sheet that changes settings the way the user would on its pages.
class ChangingSheet : public SettingsExtension
{
public:
    explicit ChangingSheet(std::function<void(Property&)> change)
        : m_change(std::move(change))
    { }
    // Applies the change to the shared settings and returns true, which the frame takes as a
    // confirmed sheet. No window is shown, so the test needs no modal step.
    bool RunPropertySheet(QWidget*, std::u16string_view, bool) override
    {
        m_change(Property::Instance());
        return true;
    }

private:
    std::function<void(Property&)> m_change;
};

class OptionsTest : public FrameFixture
{
};

TEST_F(OptionsTest, ConfirmedSheet_TheStoreTakesTheNewRootAndNamingOptionsAtOnce)
{
    env.WriteHostFile("old.txt", "old\r\n");
    env.WriteHostFile("other/new.txt", "new\r\n");
    std::u16string otherRoot = env.DeviceRoot() + u"\\other";
    Property::Instance().rootFolder = env.DeviceRoot();
    FrameExtensions extensions;
    extensions.settings = std::make_unique<ChangingSheet>([otherRoot](Property& p) {
        p.rootFolder = otherRoot;
        p.keepTitle = 1;
        p.useSafeFileName = 1;
    });
    Property& property = Property::Instance();
    property.passTimeOut = 5;
    property.useTwoPane = 1;
    property.wrapText = 1;
    property.selectViewFont.size = -1;
    property.detailsViewFont.size = -1;
    // Saving and then resetting leaves these values in the store alone, so the frame has to take
    // them from there.
    ASSERT_TRUE(property.Save());
    property.ResetForTests();
    // The frame is built by hand instead of with StartFrame, so the extension is in place before
    // Create runs.
    m_frame = std::make_unique<MainFrame>(services.Frame());
    m_frame->SetExtensions(std::move(extensions));
    ASSERT_TRUE(m_frame->Create(u"Vellu", true));
    m_filter = std::make_unique<MessageLoopFilter>(*m_frame);
    Pump();
    // The old root must be on show first; otherwise finding no "old" after the sheet would prove
    // nothing.
    ASSERT_NE(Item("old"), nullptr);
    Frame().OnCommand(cmd::Options);
    Pump();
    EXPECT_EQ(Item("old"), nullptr);
    EXPECT_NE(Item("new"), nullptr);
    // Asks the repository and not Property, because the point is that the change was passed on to
    // the store.
    EXPECT_EQ(Repository::Instance().Options().keepTitle, 1u);
    EXPECT_EQ(Repository::Instance().Options().useSafeFileName, 1u);
}

} // namespace
