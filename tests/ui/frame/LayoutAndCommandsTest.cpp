// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's layout, the key tables, the command states and the tree's context menu.
#include "FrameFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <fstream>
#include <sys/stat.h>

#include "platform/DevicePath.h"
#include "support/PrintRow.h"
#include "ui/common/CommandIds.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/frame/Accelerators.h"
#include "ui/frame/WindowTestSettings.h"

namespace {

// Drives the real main window, or the key tables behind it, and checks pane geometry,
// accelerators, enabled and checked commands, and the tree's context menu. Layout tests start a
// 240 pixel wide frame through StartNarrow and feed it raw mouse events; the other window tests
// use the fixture's own start. Settings and host files have to be in place before the frame
// starts, unless a test changes a setting on purpose while it runs. Input is followed by Pump
// wherever the result arrives through the event loop. The accelerator tests need no window and
// call the translation functions directly.
class LayoutTest : public FrameFixture
{
protected:
    // Starts the frame from stored settings. The optional callback edits them after the common
    // test settings are applied, so its values win.
    void StartNarrow(const std::function<void(Property&)>& configure = {})
    {
        Property& property = Property::Instance();
        ApplyWindowTestSettings(property, env);
        if (configure)
            configure(property);
        // Saving and then resetting the singleton drops the values held in memory, so the frame
        // has to start from what was stored.
        ASSERT_TRUE(property.Save());
        property.ResetForTests();
        m_frame = std::make_unique<MainFrame>(services.Frame());
        // The size is set before Create, so the first layout is already made for 240 pixels.
        m_frame->resize(240, 320);
        ASSERT_TRUE(m_frame->Create(u"Vellu", true));
        // The filter takes the finished frame by reference, so it is made after the frame it works
        // on.
        m_filter = std::make_unique<MessageLoopFilter>(*m_frame);
        Pump();
    }
    // Sends the event straight to the frame, so the point is in frame coordinates and no child
    // widget under it gets the event first.
    void Mouse(QEvent::Type type, QPoint point)
    {
        // Qt's buttons() means the buttons still held after the event: none after the release, the
        // left one during a press or a drag.
        QMouseEvent event(type, point, m_frame->mapToGlobal(point), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_frame.get(), &event);
        Pump();
    }
};

TEST_F(LayoutTest, NoStoredPlacement_TreeIsAThirdOfA240PixelClient)
{
    StartNarrow();
    ASSERT_EQ(Frame().width(), 240);
    QRect area = Frame().PaneArea();
    EXPECT_EQ(Frame().LayoutKind(), 1);
    // A third of 240 is 80, so the tree covers x 0 to 79.
    EXPECT_EQ(Tree().geometry(), QRect(0, area.top(), 80, area.height()));
    // The splitter takes the 5 pixels from 80 to 84; the editor starts at 85 and gets the rest,
    // 240 - 85 = 155.
    EXPECT_EQ(Editor().geometry(), QRect(85, area.top(), 155, area.height()));
}

struct SplitterRow
{
    const char* name;
    // Frame x coordinate of the release; it may lie outside the client, as -30 does.
    int releaseX;
    int expectedWidth;
};
VELLU_PRINTABLE_ROW(SplitterRow)

class SplitterTest : public LayoutTest, public ::testing::WithParamInterface<SplitterRow>
{
};

TEST_P(SplitterTest, ReleasingTheSplitter_ClampsToTheClient)
{
    // With no stored placement the tree is 80 wide, which puts the splitter under x = 82 for the
    // press.
    StartNarrow();
    int y = Frame().PaneArea().center().y();
    Mouse(QEvent::MouseButtonPress, QPoint(82, y));
    Mouse(QEvent::MouseButtonRelease, QPoint(GetParam().releaseX, y));
    EXPECT_EQ(Frame().TreeWidth(), GetParam().expectedWidth);
    // The stored width and the widget's real width are checked separately, since the release must
    // also lay the panes out again.
    EXPECT_EQ(Tree().width(), GetParam().expectedWidth);
}

// The tree width follows the release point but stays between 20 and 220, which is 20 short of the
// 240 pixel client. So 3 and -30 both give 20, 238 gives 220, and 120 is kept.
const SplitterRow kSplitterRows[] = {
    { "NearLeftEdge", 3, 20 },
    { "NearRightEdge", 238, 220 },
    { "Inside", 120, 120 },
    { "PastTheLeftEdge", -30, 20 },
};

// The row name becomes the end of the test name, as in
// ReleasingTheSplitter_ClampsToTheClient/Inside. GoogleTest wants these names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Positions, SplitterTest, ::testing::ValuesIn(kSplitterRows),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LayoutTest, DraggingBelowTheClient_DoesNotMoveTheSplitter)
{
    StartNarrow();
    int y = Frame().PaneArea().center().y();
    Mouse(QEvent::MouseButtonPress, QPoint(82, y));
    // The x of 150 would be a valid width, so the y below the client is what makes the frame
    // ignore this move.
    Mouse(QEvent::MouseMove, QPoint(150, Frame().height() + 10));
    EXPECT_EQ(Frame().TreeWidth(), 80);
    // The drag is still alive after the ignored move: back at a y inside the panes, the same x
    // takes effect without a new press.
    Mouse(QEvent::MouseMove, QPoint(150, y));
    EXPECT_EQ(Frame().TreeWidth(), 150);
}

TEST_F(LayoutTest, HidingTheStatusBar_GivesThePanesItsHeight)
{
    StartNarrow();
    // Measured with the bar shown; the height must grow by the bar's height and come back to this
    // value after the second toggle.
    int before = Tree().height();
    EXPECT_TRUE(Bars().IsMenuChecked(cmd::StatusBar));
    Frame().OnCommand(cmd::StatusBar);
    Pump();
    EXPECT_FALSE(Bars().Status()->isVisible());
    EXPECT_FALSE(Bars().IsMenuChecked(cmd::StatusBar));
    // The height is read while the bar is hidden, so StatusHeight must still report the height the
    // bar has when shown.
    EXPECT_EQ(Tree().height(), before + Bars().StatusHeight());
    Frame().OnCommand(cmd::StatusBar);
    Pump();
    EXPECT_EQ(Tree().height(), before);
    EXPECT_TRUE(Bars().IsMenuChecked(cmd::StatusBar));
}

TEST_F(LayoutTest, OnePaneMode_ShowsOnePaneAtATime_TwoPanesButtonPressedWhileOff)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartNarrow();
    // The menu check and the toolbar button are opposites: the item is checked while two panes
    // show, the button is pressed while one does.
    EXPECT_TRUE(Bars().IsMenuChecked(cmd::TwoPanes));
    EXPECT_FALSE(Bars().IsButtonPressed(cmd::TwoPanes));
    Frame().OnCommand(cmd::TwoPanes);
    Pump();
    EXPECT_FALSE(Bars().IsMenuChecked(cmd::TwoPanes));
    EXPECT_TRUE(Bars().IsButtonPressed(cmd::TwoPanes));
    // The layout kinds seen here are 1 for both panes, 2 for the tree alone and 3 for the note
    // alone.
    EXPECT_EQ(Frame().LayoutKind(), 2);
    EXPECT_TRUE(Tree().isVisible());
    EXPECT_FALSE(Editor().isVisible());
    // In one-pane mode opening a note swaps the panes, so the tree disappears when the editor
    // comes up.
    DoubleClickItem(Item("a"));
    Pump();
    EXPECT_EQ(Frame().LayoutKind(), 3);
    EXPECT_FALSE(Tree().isVisible());
    EXPECT_EQ(EditorText(), QStringLiteral("a\n"));
    // Delete and Rename do nothing while the note is shown.
    Frame().OnCommand(cmd::Delete);
    Frame().OnCommand(cmd::Rename);
    // The evidence that both commands were ignored is that no message box was raised.
    EXPECT_TRUE(boxes.Calls().empty());
    // Escape leads back to the tree and closes the note, which is why the editor is empty
    // afterwards.
    Key(Qt::Key_Escape);
    EXPECT_EQ(Frame().LayoutKind(), 2);
    EXPECT_EQ(EditorText(), QString());
}

struct KeyRow
{
    const char* name;
    // The rows use 120 for the tree's table and 121 for the detail pane's.
    int table;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int command; // 0: no entry
};
VELLU_PRINTABLE_ROW(KeyRow)

class AcceleratorTest : public ::testing::TestWithParam<KeyRow>
{
};

// Looks the key up without a frame or focus, so a failing row points at the tables and not at
// event delivery.
TEST_P(AcceleratorTest, KeysTranslateByTable)
{
    const KeyRow& row = GetParam();
    std::optional<CommandId> id = TranslateAccelerator(row.table, row.key, row.modifiers);
    // A command of 0 marks a combination that must give no value at all, which differs from a
    // value of 0.
    if (row.command == 0) {
        EXPECT_FALSE(id.has_value());
    } else {
        // Comparing two optionals makes a missing entry a plain mismatch, with no need to unwrap
        // an empty value.
        EXPECT_EQ(id, std::optional<CommandId>(CommandId(row.command)));
    }
}

// The table decides as much as the key does: Escape and Ctrl+C have an entry for the detail pane
// and none for the tree, and Ctrl+E is the other way round. Ctrl+9 and Ctrl+8 give the same
// commands as F3 and Shift+F3. Extra modifiers count, so Ctrl+Shift+S finds nothing.
const KeyRow kKeyRows[] = {
    { "TreeEscNothing", 120, Qt::Key_Escape, Qt::NoModifier, 0 },
    { "DetailEsc", 121, Qt::Key_Escape, Qt::NoModifier, 40022 },
    { "DetailShiftEsc", 121, Qt::Key_Escape, Qt::ShiftModifier, 40022 },
    { "TreeF3", 120, Qt::Key_F3, Qt::NoModifier, 40052 },
    { "DetailF3", 121, Qt::Key_F3, Qt::NoModifier, 40052 },
    { "TreeShiftF3", 120, Qt::Key_F3, Qt::ShiftModifier, 40053 },
    { "DetailShiftF3", 121, Qt::Key_F3, Qt::ShiftModifier, 40053 },
    { "TreeCtrl9", 120, Qt::Key_9, Qt::ControlModifier, 40052 },
    { "DetailCtrl8", 121, Qt::Key_8, Qt::ControlModifier, 40053 },
    { "TreeCtrlCNothing", 120, Qt::Key_C, Qt::ControlModifier, 0 },
    { "DetailCtrlC", 121, Qt::Key_C, Qt::ControlModifier, 40041 },
    { "TreeCtrlE", 120, Qt::Key_E, Qt::ControlModifier, 40024 },
    { "DetailCtrlENothing", 121, Qt::Key_E, Qt::ControlModifier, 0 },
    { "TreeCtrlG", 120, Qt::Key_G, Qt::ControlModifier, 40058 },
    { "DetailCtrlB", 121, Qt::Key_B, Qt::ControlModifier, 40056 },
    { "DetailCtrlZ", 121, Qt::Key_Z, Qt::ControlModifier, 40055 },
    { "CtrlShiftSIsNoEntry", 121, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, 0 },
    { "AltSIsNoEntry", 120, Qt::Key_S, Qt::AltModifier, 0 },
};

INSTANTIATE_TEST_SUITE_P(Tables, AcceleratorTest, ::testing::ValuesIn(kKeyRows),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(AcceleratorTableChoice, BeforeAnyPaneTheDetailTableIsInForce)
{
    // No pane is active until one gets the focus, and keys pressed before that are looked up in
    // the detail table.
    EXPECT_EQ(AcceleratorTableFor(kNoPane), kDetailAccelerators);
    EXPECT_EQ(AcceleratorTableFor(kTreePane), kTreeAccelerators);
    EXPECT_EQ(AcceleratorTableFor(kDetailPane), kDetailAccelerators);
}

class CommandStateTest : public FrameFixture
{
};

TEST_F(CommandStateTest, EscapeActsOnlyInTheDetailPane)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    ClickItem(Item("a"));
    Tree().setFocus();
    // The active pane follows focus events, so the queue is run before it is checked; 1 is the
    // tree and 2 the detail pane.
    Pump();
    ASSERT_EQ(Frame().ActivePane(), 1);
    Key(Qt::Key_Escape);
    // The note was open before the key, so unchanged text shows that Escape in the tree did not
    // close it.
    EXPECT_EQ(EditorText(), QStringLiteral("a\n"));
    Editor().setFocus();
    Pump();
    ASSERT_EQ(Frame().ActivePane(), 2);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Frame().ActivePane(), 1);
}

TEST_F(CommandStateTest, EnableRules_FollowSelectionAndFocus)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    // At the start the two find buttons are off although the Find Next menu item is on; button and
    // menu states are separate rules.
    EXPECT_FALSE(Bars().IsButtonEnabled(cmd::FindForward));
    EXPECT_FALSE(Bars().IsButtonEnabled(cmd::FindBackward));
    EXPECT_TRUE(Bars().IsMenuEnabled(cmd::FindForward));
    ClickItem(Item("a"));
    Tree().setFocus();
    Pump();
    // The id is streamed into the message because a failure inside the loop would not say which
    // command it was.
    for (CommandId id : { cmd::Delete, cmd::Rename, cmd::Encrypt, cmd::Cut, cmd::Copy, cmd::Paste })
        EXPECT_TRUE(Bars().IsMenuEnabled(id)) << id;
    // The note is plain, so Encrypt is offered and Decrypt is not.
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::Decrypt));
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::InsertDate1));
    EXPECT_FALSE(Bars().IsButtonEnabled(cmd::InsertDate1));
    EXPECT_TRUE(Bars().IsMenuEnabled(cmd::Options));
    // The root can be neither deleted nor renamed, but it still takes a new folder and can be
    // encrypted.
    ClickItem(Tree().RootItem());
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::Delete));
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::Rename));
    EXPECT_TRUE(Bars().IsMenuEnabled(cmd::NewFolder));
    EXPECT_TRUE(Bars().IsMenuEnabled(cmd::Encrypt));
    // Moving the focus to the editor turns off the commands that act on tree items, though the
    // tree's selection has not changed. Cut, Copy and Paste stay on, as they work in both panes.
    Editor().setFocus();
    Pump();
    for (CommandId id :
        { cmd::Delete, cmd::Rename, cmd::Encrypt, cmd::Decrypt, cmd::NewFolder, cmd::QuickFilter })
        EXPECT_FALSE(Bars().IsMenuEnabled(id)) << id;
    for (CommandId id :
        { cmd::Cut, cmd::Copy, cmd::Paste, cmd::InsertDate1, cmd::InsertDate2, cmd::WrapText })
        EXPECT_TRUE(Bars().IsMenuEnabled(id)) << id;
    EXPECT_TRUE(Bars().IsButtonEnabled(cmd::InsertDate2));
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::Options));
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::ErasePassword));
}

TEST_F(CommandStateTest, MenuBar_HasFivePopupsWithTheirTextsAndKeys)
{
    StartFrame();
    QList<QAction*> popups = Bars().MenuBar()->actions();
    ASSERT_EQ(popups.size(), 5);
    QStringList titles;
    for (QAction* popup : popups)
        titles << popup->text();
    EXPECT_EQ(titles, (QStringList { "&File", "&Edit", "&BookMark", "&Search", "&Tools" }));
    // The key is the item's shortcut, shown beside it, not part of its name.
    EXPECT_EQ(Bars().MenuAction(cmd::NewMemo)->text(), QStringLiteral("New &Memo"));
    EXPECT_EQ(Bars().MenuAction(cmd::NewMemo)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    // MessageTextOf joins the item's text and its shortcut with a tab, which text() alone does not
    // contain.
    EXPECT_EQ(MessageTextOf(*Bars().MenuAction(cmd::NewMemo)), QStringLiteral("New &Memo\tCtrl+N"));
    EXPECT_EQ(MessageTextOf(*Bars().MenuAction(cmd::FindForward)), QStringLiteral("Find Next\tF3"));
    // QMenu::actions() lists separators too, so adding a separator changes these counts as well.
    EXPECT_EQ(popups[0]->menu()->actions().size(), 16);
    EXPECT_EQ(popups[4]->menu()->actions().size(), 11);
}

class ContextMenuTest : public FrameFixture
{
protected:
    // Builds the menu for the item at this path and lists it as pairs of command id and text, in
    // menu order. A separator gets id 0, so positions in the list match positions in the menu.
    std::vector<std::pair<int, QString>> Entries(const QString& path)
    {
        std::unique_ptr<QMenu> menu = Tree().BuildContextMenu(Item(path));
        std::vector<std::pair<int, QString>> entries;
        for (QAction* action : menu->actions())
            entries.emplace_back(
                action->isSeparator() ? 0 : action->data().toInt(), MessageTextOf(*action));
        // The pairs hold copies, so they outlive the menu, which is destroyed with its actions on
        // return.
        return entries;
    }
    static bool Has(const std::vector<std::pair<int, QString>>& entries, int id)
    {
        for (const auto& entry : entries)
            if (entry.first == id)
                return true;
        return false;
    }
};

TEST_F(ContextMenuTest, Folder_OffersOpenByExplorerAfterPaste)
{
    env.MakeHostDir("f");
    StartFrame();
    auto entries = Entries("f");
    // Checked with ASSERT because the fixed indexes 4 and 5 below would otherwise read past the
    // end of a shorter menu.
    ASSERT_GE(entries.size(), 6u);
    EXPECT_EQ(entries[4], std::make_pair(114, QStringLiteral("Open by Explorer")));
    // The id 0 at index 5 is the separator that ends the group.
    EXPECT_EQ(entries[5].first, 0);
    EXPECT_EQ(entries.size(), 17u);
}

TEST_F(ContextMenuTest, PlainNote_ExternalEntriesFollowTheSettings)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    auto plain = Entries("a");
    EXPECT_EQ(plain.size(), 15u);
    // Without an external application or association set, none of the three external entries
    // appears.
    EXPECT_FALSE(Has(plain, 113) || Has(plain, 114) || Has(plain, 115));
    // The settings change while the frame runs, and the next menu must show it, so they have to be
    // read each time a menu is built.
    Property::Instance().extApp1 = u"\\bin\\true";
    Property::Instance().useSoftwareAssoc = 1;
    auto withApps = Entries("a");
    // Id 114 is shared: it opens a folder by Explorer, but a note by association. The association
    // entry comes before the application entry.
    EXPECT_EQ(withApps[4], std::make_pair(114, QStringLiteral("Open by association")));
    EXPECT_EQ(withApps[5], std::make_pair(113, QStringLiteral("Application1:")));
    EXPECT_EQ(withApps[6].first, 0);
    // Only the first application was set, so the second one's entry stays out.
    EXPECT_FALSE(Has(withApps, 115));
}

TEST_F(ContextMenuTest, EncryptedNote_NeverOffersExternalEntries)
{
    env.WriteHostFile("s.txt", "s\r\n");
    StartFrame([](Property& p) {
        // The settings for the three external entries are all turned on, so their absence can only
        // come from the note being encrypted.
        p.extApp1 = u"\\bin\\true";
        p.extApp2 = u"\\bin\\true";
        p.useSoftwareAssoc = 1;
    });
    ClickItem(Item("s"));
    // The password is queued first, because the command asks for it while it runs.
    prompt.Answer(u"pw");
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    auto entries = Entries("s");
    EXPECT_FALSE(Has(entries, 113) || Has(entries, 114) || Has(entries, 115));
    std::unique_ptr<QMenu> menu = Tree().BuildContextMenu(Item("s"));
    // Menu actions carry their command id as object name, which lets findChild pick them out. On
    // an encrypted note the two entries swap: 40025 is on and 40024 is off.
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("40025"))->isEnabled());
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("40024"))->isEnabled());
}

TEST_F(ContextMenuTest, Application1_GetsTheNotePathAsOneArgument)
{
    env.WriteHostFile("my note.txt", "my note\r\n");
    std::string script = env.HostDir() + "/record.sh";
    std::string record = env.HostDir() + "/argv.txt";
    {
        std::ofstream out(script);
        // The script records its argument count and first argument, so a path split at the space
        // would show up as a count of 2.
        out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record << "'\n";
    }
    // A file written through a stream is not executable, and the script is started as a program.
    // The block above has closed it by now, so its contents are on disk.
    chmod(script.c_str(), 0755);
    // The setting holds a path in the application's own form, so the host path is converted first.
    std::u16string app = FromHostPath(script);
    StartFrame([&](Property& p) { p.extApp1 = app; });
    QAction* chosen = nullptr;
    // The runner stands in for showing the menu, which would wait for a user; the action it
    // returns counts as the one chosen.
    Tree().SetContextMenuRunner([&](QMenu& menu, const QPoint&) {
        chosen = menu.findChild<QAction*>(QStringLiteral("113"));
        return chosen;
    });
    Tree().OnContextMenu(Tree().visualItemRect(Item("my note")).center());
    // The pointer is only compared with null, as the menu that owned the action may be gone by
    // now.
    ASSERT_NE(chosen, nullptr);
    std::string recorded;
    // The application runs as a separate process, so its output is polled for: 100 tries of 20 ms,
    // about two seconds, ending at the first non-empty line.
    for (int i = 0; i < 100 && recorded.empty(); ++i) {
        QTest::qWait(20);
        std::ifstream in(record);
        std::getline(in, recorded);
    }
    EXPECT_EQ(recorded, "1|" + env.HostRoot() + "/my note.txt");
}

} // namespace
