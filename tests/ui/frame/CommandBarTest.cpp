// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar's pop-ups and the button band item by item, the stored band layout, the
// tree's context menu for each kind of item, and the launch keys.
#include "FrameFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <vector>

#include "crypt/PasswordManager.h"
#include "platform/Ports.h"
#include "platform/Time.h"
#include "support/PrintRow.h"
#include "ui/common/CommandIds.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/panes/TreeImages.h"

namespace {

// Compares the menus, the button band, the status bar and the tree's pictures with fixed
// expectations, and checks the keys and commands that act on them. Each test starts a frame
// through FrameFixture, acts by command, key or sent event, and reads the result from the bars,
// the tree, the editor or the disk. Menus are compared position by position, so adding or moving
// an entry means changing its table here too. The band layout tests need a close first, since that
// writes the layout they edit before the restart.
struct MenuEntry
{
    int id; // 0: separator, -1: a submenu
    // The full message text: the & before the mnemonic letter, the label and, after a tab, the
    // key. For a separator it is not compared.
    const char* text;
    bool checked = false;
    const char* submenu = nullptr; // the submenu's object name
};

// One pop-up of the menu bar. `name` becomes part of the test's name, so it may hold only letters,
// digits and underscores and must be unique; `title` is the text on the bar, with its mnemonic.
struct PopupRow
{
    const char* name;
    const char* title;
    std::vector<MenuEntry> items;
};

// Rows stand in the order of the menu bar, because the test uses one index for both. The checks on
// Wrap Text, Two panes and Status bar are the state right after StartFrame.
const PopupRow kPopups[] = {
    { "File", "&File",
        { { 40019, "New &Memo\tCtrl+N" }, { 40035, "New folder" }, { 40054, "&Rename file" },
            { 40030, "&Delete\tDEL" }, { 40065, "Delete for &good\tShift+Del" }, { 0, "" },
            { 40045, "&Save\tCtrl+S" }, { 0, "" }, { 40067, "&Back\tAlt+Left" },
            { 40068, "F&orward\tAlt+Right" }, { -1, "Recen&t", false, "RecentMenu" }, { 0, "" },
            { 40069, "&Print...\tCtrl+Shift+P" }, { 0, "" }, { 40023, "&About VELLU" },
            { 40003, "E&xit" } } },
    { "Edit", "&Edit",
        { { 40066, "&Undo delete\tCtrl+Z" }, { 0, "" }, { 40043, "Cu&t\tCtrl+X" },
            { 40041, "&Copy\tCtrl+C" }, { 40042, "&Paste\tCtrl+V" }, { 0, "" },
            { 40048, "Select &All\tCtrl+A" }, { 0, "" }, { 40046, "Insert Date1\tCtrl+1" },
            { 40047, "Insert Date2\tCtrl+2" } } },
    { "BookMark", "&BookMark",
        { { 40061, "&Add bookmark" }, { 40062, "&Edit bookmark" }, { 0, "" } } },
    { "Search", "&Search",
        { { 40051, "&Find\tCtrl+F" }, { 40052, "Find Next\tF3" }, { 40053, "Find Prev\tShift+F3" },
            { 0, "" }, { 40058, "Quick filter\tCtrl+G" }, { 40059, "Virtual folder" } } },
    { "Tools", "&Tools",
        { { 40049, "Wrap Text", true }, { 40050, "Two panes", true }, { 40057, "Status bar", true },
            { 0, "" }, { 40024, "&Encrypt\tCtrl+E" }, { 40025, "Decry&pt\tCtrl+P" }, { 0, "" },
            { 40036, "Erase password" }, { 0, "" }, { -1, "Spe&lling", false, "SpellingMenu" },
            { 40031, "&Options" } } },
};

// The parameter is an index into kPopups and not the row itself.
class MenuPopupTest : public FrameFixture, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(MenuPopupTest, PopupHoldsItsItemsInOrderWithTextsKeysAndChecks)
{
    StartFrame();
    const PopupRow& row = kPopups[GetParam()];
    QList<QAction*> popups = Bars().MenuBar()->actions();
    // Must match the number of rows in kPopups. It is fatal because the next line indexes the list
    // with the parameter.
    ASSERT_EQ(popups.size(), 5);
    QAction* popup = popups[qsizetype(GetParam())];
    EXPECT_EQ(popup->text(), QString::fromUtf8(row.title));
    QList<QAction*> items = popup->menu()->actions();
    // Fatal as well: the loop takes items by the table's positions and would run past the end of a
    // shorter menu.
    ASSERT_EQ(size_t(items.size()), row.items.size());
    for (size_t i = 0; i < row.items.size(); ++i) {
        const MenuEntry& expected = row.items[i];
        QAction* item = items[qsizetype(i)];
        // A separator has no id or text to compare, so its place is all that counts.
        if (expected.id == 0) {
            EXPECT_TRUE(item->isSeparator()) << "position " << i;
            continue;
        }
        // Submenus are recognised by their object name. The -1 in their id is a mark for the
        // reader and is not compared.
        if (expected.submenu) {
            ASSERT_NE(item->menu(), nullptr) << "position " << i;
            EXPECT_EQ(item->menu()->objectName(), QString::fromUtf8(expected.submenu));
            EXPECT_EQ(item->text(), QString::fromUtf8(expected.text));
            continue;
        }
        EXPECT_EQ(item->objectName(), QString::number(expected.id)) << "position " << i;
        // The part after the tab is the key Qt shows beside the item.
        EXPECT_EQ(MessageTextOf(*item), QString::fromUtf8(expected.text)) << expected.id;
        // An action that is not checkable reports false, so the default in MenuEntry fits plain
        // commands too.
        EXPECT_EQ(item->isChecked(), expected.checked) << expected.id;
    }
}

// Range leaves out its end: with five rows the parameters are 0 to 4.
INSTANTIATE_TEST_SUITE_P(Popups, MenuPopupTest, ::testing::Range(size_t(0), std::size(kPopups)),
    [](const auto& row) { return std::string(kPopups[row.param].name); });

class CommandBarTest : public FrameFixture
{
};

TEST_F(CommandBarTest, ButtonBand_HasTheNineteenEntriesAndTheLiveFilterInOrderWithPictures)
{
    StartFrame();
    // The band's object name is its number as text, the same 112 that the stored layout carries as
    // its band id.
    auto* band = Frame().findChild<QToolBar*>(QStringLiteral("112"));
    ASSERT_NE(band, nullptr);
    // The live filter's button joins the find group.
    const int expected[20] = { 0, 40019, 40045, 0, 40043, 40041, 40042, 0, 40030, 0, 40046, 40047,
        0, 40050, 0, 40051, 40053, 40052, 40064, 0 };
    QList<QAction*> entries = band->actions();
    // Separators are actions too, so the 20 entries are 13 buttons and 7 separators, with one
    // separator at either end.
    ASSERT_EQ(entries.size(), 20);
    for (int i = 0; i < 20; ++i) {
        QAction* entry = entries[i];
        if (expected[i] == 0) {
            EXPECT_TRUE(entry->isSeparator()) << "position " << i;
            continue;
        }
        auto* button = qobject_cast<QToolButton*>(band->widgetForAction(entry));
        ASSERT_NE(button, nullptr) << "position " << i;
        EXPECT_EQ(button->objectName(), QString::number(expected[i])) << "position " << i;
        // A button may keep a text as long as its style shows the icon alone.
        EXPECT_TRUE(
            button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull()) << expected[i];
        // Crisp on a high-DPI screen too: the pictures are drawn, not scaled up.
        EXPECT_FALSE(button->icon().pixmap(QSize(16, 16), 2.0).isNull()) << expected[i];
    }
}

TEST_F(CommandBarTest, FindAgainButtons_StayDisabledUntilASearchIsSetUp)
{
    StartFrame();
    EXPECT_FALSE(Bars().IsButtonEnabled(cmd::FindForward));
    EXPECT_FALSE(Bars().IsButtonEnabled(cmd::FindBackward));
    // Enabling the menu items (the pane rules do so) leaves the buttons alone.
    Bars().EnableCommand(cmd::FindForward, true);
    Bars().EnableCommand(cmd::FindBackward, true);
    EXPECT_FALSE(Bars().IsButtonEnabled(cmd::FindForward));
    // The find buttons have a switch of their own, which turns on both directions in one call.
    Bars().EnableFindAgain();
    EXPECT_TRUE(Bars().IsButtonEnabled(cmd::FindForward));
    EXPECT_TRUE(Bars().IsButtonEnabled(cmd::FindBackward));
}

TEST_F(CommandBarTest, EnableCommand_MovesTheButtonsOfTheSixBandCommandsOnly)
{
    StartFrame();
    // For these six, one call moves the menu item and the button together. Each is switched off
    // first, so that being on afterwards is a change and not just the start state.
    for (CommandId id : { cmd::NewMemo, cmd::Delete, cmd::Copy, cmd::Paste, cmd::Cut, cmd::Save }) {
        Bars().EnableCommand(id, false);
        EXPECT_FALSE(Bars().IsMenuEnabled(id)) << id;
        EXPECT_FALSE(Bars().IsButtonEnabled(id)) << id;
        Bars().EnableCommand(id, true);
        EXPECT_TRUE(Bars().IsButtonEnabled(id)) << id;
    }
    // The date buttons follow the pane, not the menu item.
    Editor().setFocus();
    Pump();
    // Fixes the start state: with the focus in the editor the button is on, so the last check
    // shows that EnableCommand left it alone.
    ASSERT_TRUE(Bars().IsButtonEnabled(cmd::InsertDate1));
    Bars().EnableCommand(cmd::InsertDate1, false);
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::InsertDate1));
    EXPECT_TRUE(Bars().IsButtonEnabled(cmd::InsertDate1));
}

TEST_F(CommandBarTest, SaveButtonAndUpdateIndicator_FollowTheModifiedNote)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    ClickItem(Item("a"));
    EXPECT_FALSE(Bars().IsButtonEnabled(cmd::Save));
    EXPECT_EQ(Bars().Status()->PartText(3), QString());
    Editor().setFocus();
    // The end of the text lies behind the line break, so the typed x starts a second line and the
    // saved file reads "a\r\nx".
    Editor().moveCursor(QTextCursor::End);
    Type(QStringLiteral("x"));
    EXPECT_TRUE(Bars().IsButtonEnabled(cmd::Save));
    EXPECT_TRUE(Bars().IsMenuEnabled(cmd::Save));
    EXPECT_EQ(Bars().Status()->PartText(3), QStringLiteral("Update"));
    // Saving with the key has to undo both signs of a modified note, the enabled button and the
    // word in part 3.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Bars().IsButtonEnabled(cmd::Save));
    EXPECT_EQ(Bars().Status()->PartText(3), QString());
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\nx");
}

TEST_F(CommandBarTest, StoredBandWidth_IsAppliedToTheMenuBand)
{
    StartFrame();
    // Closing writes the layout, which gives the test a complete stored one to edit.
    ASSERT_TRUE(CloseWindow());
    RebarBandInfo stored[2];
    ASSERT_TRUE(LoadRebarPos(stored, 2));
    EXPECT_EQ(stored[0].structSize, 20u);
    EXPECT_EQ(stored[1].structSize, 20u);
    EXPECT_EQ(stored[1].style, 0u);
    stored[0].width = 300;
    // A maximised band takes the row, so both flags are cleared to let the stored width of 300
    // count.
    stored[0].maximized = 0;
    stored[1].maximized = 0;
    ASSERT_TRUE(SaveRebarPos(stored, 2));
    RestartFrame();
    auto* menuBand = Frame().findChild<QWidget*>(QStringLiteral("105"));
    ASSERT_NE(menuBand, nullptr);
    EXPECT_EQ(menuBand->width(), 300);
    RebarBandInfo applied[2];
    // Fills the caller's array in band order: index 0 is the menu band (105), index 1 the button
    // band (112).
    Bars().GetBandLayout(applied);
    EXPECT_EQ(applied[0].width, 300u);
    EXPECT_EQ(applied[0].bandId, 105u);
    EXPECT_EQ(applied[1].bandId, 112u);
}

TEST_F(CommandBarTest, MaximisedMenuBand_TakesTheRowAndIsStoredAgain)
{
    StartFrame();
    ASSERT_TRUE(CloseWindow());
    RebarBandInfo stored[2];
    ASSERT_TRUE(LoadRebarPos(stored, 2));
    // Only this flag is changed; everything else stays as the close stored it.
    stored[0].maximized = 1;
    ASSERT_TRUE(SaveRebarPos(stored, 2));
    RestartFrame();
    auto* menuBand = Frame().findChild<QWidget*>(QStringLiteral("105"));
    auto* buttonBand = Frame().findChild<QWidget*>(QStringLiteral("112"));
    ASSERT_TRUE(menuBand && buttonBand);
    EXPECT_GT(menuBand->width(), buttonBand->width());
    // The second close completes the round trip: the flag was read and applied at the restart and
    // must now be written again, for the menu band alone.
    ASSERT_TRUE(CloseWindow());
    RebarBandInfo again[2];
    ASSERT_TRUE(LoadRebarPos(again, 2));
    EXPECT_EQ(again[0].maximized, 1u);
    EXPECT_EQ(again[1].maximized, 0u);
}

// ---- the context menu ----

struct ContextEntry
{
    int id; // 0: separator
    // The text without mnemonics or keys, unlike the texts of the menu bar.
    const char* text;
    // Not compared for a separator, so the false given there has no effect.
    bool enabled;
};

class ContextMenuEntriesTest : public FrameFixture
{
protected:
    // Builds the menu of `item` without opening it and compares it entry by entry. It returns void
    // because the ASSERT macros need that; a fatal failure leaves this helper only, and the
    // calling test goes on.
    void ExpectMenu(QTreeWidgetItem* item, const std::vector<ContextEntry>& expected)
    {
        ASSERT_NE(item, nullptr);
        // The caller owns the menu, and its actions live no longer than it does, so the pointer is
        // held until the loop is done.
        std::unique_ptr<QMenu> menu = Tree().BuildContextMenu(item);
        ASSERT_NE(menu, nullptr);
        QList<QAction*> actions = menu->actions();
        ASSERT_EQ(size_t(actions.size()), expected.size()) << item->text(0).toStdString();
        for (size_t i = 0; i < expected.size(); ++i) {
            QAction* action = actions[qsizetype(i)];
            if (expected[i].id == 0) {
                EXPECT_TRUE(action->isSeparator()) << "position " << i;
                continue;
            }
            // The id is read from the action's data here, while the menu bar test reads it from
            // the object name.
            EXPECT_EQ(action->data().toInt(), expected[i].id) << "position " << i;
            EXPECT_EQ(MessageTextOf(*action), QString::fromUtf8(expected[i].text))
                << expected[i].id;
            EXPECT_EQ(action->isEnabled(), expected[i].enabled) << expected[i].id;
        }
    }
};

// A folder's menu; the root folder alone cannot be cut, copied, deleted or renamed.
std::vector<ContextEntry> FolderMenu(bool movable)
{
    // `movable` changes the enabled state of four entries and nothing else. Both kinds of folder
    // show the same 17 entries, separators included, in the same places.
    return {
        { 40043, "Cut", movable },
        { 40041, "Copy", movable },
        { 40042, "Paste", true },
        { 0, "", false },
        { 114, "Open by Explorer", true },
        { 0, "", false },
        { 40024, "Encrypt", true },
        { 40025, "Decrypt", true },
        { 0, "", false },
        { 40051, "Find", true },
        { 0, "", false },
        { 40035, "NewFolder", true },
        { 0, "", false },
        { 40030, "Delete", movable },
        { 40054, "Rename", movable },
        { 0, "", false },
        { 40060, "Jump to original", false },
    };
}

TEST_F(ContextMenuEntriesTest, Folder_AllEntriesWithTheFolderRule)
{
    env.MakeHostDir("f");
    StartFrame();
    ExpectMenu(Item("f"), FolderMenu(true));
}

TEST_F(ContextMenuEntriesTest, RootItem_CannotBeCutCopiedDeletedOrRenamed)
{
    StartFrame();
    ExpectMenu(Tree().RootItem(), FolderMenu(false));
}

TEST_F(ContextMenuEntriesTest, PlainNoteWithEveryExternalApp_OffersThemInOrder)
{
    env.WriteHostFile("a.txt", "a\r\n");
    // Each of the three settings adds an entry of its own: the association 114, the first
    // application 113 and the second 115. They appear in that order, not sorted by id.
    StartFrame([](Property& p) {
        p.useSoftwareAssoc = 1;
        p.extApp1 = u"\\bin\\true";
        p.extApp2 = u"\\bin\\false";
    });
    // These are 19 entries, the 17 of a folder and two more to open the note with. Decrypt is off
    // because the note is plain.
    ExpectMenu(Item("a"),
        {
            { 40043, "Cut", true },
            { 40041, "Copy", true },
            { 40042, "Paste", true },
            { 0, "", false },
            { 114, "Open by association", true },
            { 113, "Application1:", true },
            { 115, "Application2:", true },
            { 0, "", false },
            { 40024, "Encrypt", true },
            { 40025, "Decrypt", false },
            { 0, "", false },
            { 40051, "Find", false },
            { 0, "", false },
            { 40035, "NewFolder", true },
            { 0, "", false },
            { 40030, "Delete", true },
            { 40054, "Rename", true },
            { 0, "", false },
            { 40060, "Jump to original", false },
        });
}

TEST_F(ContextMenuEntriesTest, PlainNoteWithOnlyTheSecondApp_HasNoOtherExternalEntry)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame([](Property& p) { p.extApp2 = u"\\bin\\true"; });
    std::unique_ptr<QMenu> menu = Tree().BuildContextMenu(Item("a"));
    QList<QAction*> actions = menu->actions();
    // Two of the three external entries are gone, so the 19 of the full note menu shrink to 17.
    ASSERT_EQ(actions.size(), 17);
    // Position 4 follows Cut, Copy, Paste and the separator. The second application moves up into
    // it, and no gaps are left for the others.
    EXPECT_EQ(actions[4]->data().toInt(), 115);
    EXPECT_TRUE(actions[5]->isSeparator());
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("113")), nullptr);
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("114")), nullptr);
}

TEST_F(ContextMenuEntriesTest, VirtualFolderAndItsLink_FollowTheirRules)
{
    env.WriteHostFile("apple.txt", "apple pie\r\n");
    StartFrame();
    // The search word matches apple.txt, the one note there is, so the virtual folder will hold a
    // single link.
    QTreeWidgetItem* folder = InsertGrepFolder(u"apple");
    ASSERT_NE(folder, nullptr);
    ExpectMenu(folder,
        {
            { 40043, "Cut", false },
            { 40041, "Copy", false },
            { 40042, "Paste", false },
            { 0, "", false },
            { 114, "Open by Explorer", true },
            { 0, "", false },
            { 40024, "Encrypt", false },
            { 40025, "Decrypt", false },
            { 0, "", false },
            { 40051, "Find", false },
            { 0, "", false },
            { 40035, "NewFolder", false },
            { 0, "", false },
            { 40030, "Delete", false },
            { 40054, "Rename", false },
            { 0, "", false },
            { 40060, "Jump to original", false },
        });
    Tree().ExpandItem(folder);
    // Fatal because child(0) is used next; it is null when the folder is empty.
    ASSERT_EQ(folder->childCount(), 1);
    // A link has no entry to open it from outside, and the separator of that group goes too, which
    // leaves 15 entries. The one that is enabled leads to the real note.
    ExpectMenu(folder->child(0),
        {
            { 40043, "Cut", false },
            { 40041, "Copy", false },
            { 40042, "Paste", false },
            { 0, "", false },
            { 40024, "Encrypt", false },
            { 40025, "Decrypt", false },
            { 0, "", false },
            { 40051, "Find", false },
            { 0, "", false },
            { 40035, "NewFolder", false },
            { 0, "", false },
            { 40030, "Delete", false },
            { 40054, "Rename", false },
            { 0, "", false },
            { 40060, "Jump to original", true },
        });
}

TEST_F(ContextMenuEntriesTest, RightClickAndMenuKey_OpenTheMenuOfTheItem)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.MakeHostDir("f");
    StartFrame();
    std::vector<bool> folderMenus;
    // The runner takes the place of showing the menu, which would otherwise wait for a person. It
    // returns null, as QMenu::exec does when nothing is chosen.
    Tree().SetContextMenuRunner([&](QMenu& menu, const QPoint&) {
        // Entry 114 tells the two menus apart: a folder has it, and a plain note lacks it while no
        // association is set.
        folderMenus.push_back(menu.findChild<QAction*>(QStringLiteral("114")) != nullptr);
        return nullptr;
    });
    // visualItemRect gives viewport coordinates, so the event goes to the viewport and not to the
    // tree widget itself.
    QPoint folderPoint = Tree().visualItemRect(Item("f")).center();
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, folderPoint, Tree().viewport()->mapToGlobal(folderPoint));
    QApplication::sendEvent(Tree().viewport(), &click);
    // The right click also makes the item under the pointer the current one.
    EXPECT_EQ(Tree().currentItem(), Item("f"));
    Tree().SelectItem(Item("a"));
    // A keyboard event carries no useful position, so the menu has to be that of the selected
    // item.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(Tree().viewport(), &key);
    // The click on folder f gave true and the menu key on note a gave false; two entries also mean
    // that each event opened exactly one menu.
    EXPECT_EQ(folderMenus, (std::vector<bool> { true, false }));
}

// ---- launch keys and the label column ----

struct LaunchRow
{
    const char* name;
    Qt::Key key;
    // Whether the key brings the selected note into the editor.
    bool acts;
};
VELLU_PRINTABLE_ROW(LaunchRow)

class LaunchKeyTest : public FrameFixture, public ::testing::WithParamInterface<LaunchRow>
{
};

TEST_P(LaunchKeyTest, OnlyLaunchOneToFiveActOnTheSelectedNote)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    Tree().SelectItem(Item("a"));
    // The focus has to be in the tree, as the key is meant for the note selected there.
    Tree().setFocus();
    Pump();
    Key(GetParam().key);
    // One comparison serves both kinds of row: the editor holds the note exactly when the key
    // acts. The file's "\r\n" is a single "\n" in the editor.
    EXPECT_EQ(EditorText() == QStringLiteral("a\n"), GetParam().acts);
}

// The first and last rows lie just outside the acting range, one at each end.
const LaunchRow kLaunchRows[] = {
    { "Launch0", Qt::Key_Launch0, false },
    { "Launch1", Qt::Key_Launch1, true },
    { "Launch2", Qt::Key_Launch2, true },
    { "Launch3", Qt::Key_Launch3, true },
    { "Launch4", Qt::Key_Launch4, true },
    { "Launch5", Qt::Key_Launch5, true },
    { "Launch6", Qt::Key_Launch6, false },
};

INSTANTIATE_TEST_SUITE_P(Keys, LaunchKeyTest, ::testing::ValuesIn(kLaunchRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CommandBarTest, HotKeysOutsideTheApplicationButtons_DoNothingInEitherPane)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    Tree().SelectItem(Item("a"));
    Tree().setFocus();
    Pump();
    // 192 and 198 are the direct neighbours of 193 and 197, the two ids that act further down.
    Frame().OnHotKey(192);
    Frame().OnHotKey(198);
    // An empty editor shows that the selected note was not opened.
    EXPECT_EQ(EditorText(), QString());
    // From the tree this id moves to the editor, pane 2, so that the outside ids can be tried
    // again from there.
    Frame().OnHotKey(197);
    Pump();
    ASSERT_EQ(Frame().ActivePane(), 2);
    Frame().OnHotKey(192);
    Frame().OnHotKey(198);
    Pump();
    EXPECT_EQ(Frame().ActivePane(), 2);
    // The same range acts in the editor as well, where this id leads back to the tree. That shows
    // the two calls before it were ignored for their ids and not for the pane.
    Frame().OnHotKey(193);
    Pump();
    EXPECT_EQ(Frame().ActivePane(), 1);
}

TEST_F(CommandBarTest, LongLabel_GivesTheTreeAHorizontalScrollRange)
{
    // With ".txt" the name has 204 bytes, under the 255 that common Linux file systems allow, and
    // is still far wider than the tree.
    std::string longName(200, 'w');
    env.WriteHostFile(longName + ".txt", longName + "\r\n");
    StartFrame();
    Pump();
    // The column must grow with its longest label; a column held to the viewport's width would
    // leave nothing to scroll.
    EXPECT_GT(Tree().columnWidth(0), Tree().viewport()->width());
    EXPECT_GT(Tree().horizontalScrollBar()->maximum(), 0);
}

TEST_F(CommandBarTest, CollapsingTheFolderOfTheMarkedNote_ForgetsTheMark)
{
    env.WriteHostFile("f/a.txt", "a\r\n");
    env.MakeHostDir("g");
    StartFrame();
    Tree().SelectItem(Item("f/a"));
    Frame().OnCommand(cmd::Copy);
    // The mark has to exist before the collapse, or its absence afterwards would prove nothing.
    ASSERT_NE(Tree().MarkedItem(), nullptr);
    Tree().CollapseItem(Item("f"));
    EXPECT_EQ(Tree().MarkedItem(), nullptr);
    // Selects a folder that could take the copy, so the paste fails for want of a marked note and
    // not for want of a target.
    Tree().SelectItem(Item("g"));
    Frame().OnCommand(cmd::Paste);
    EXPECT_FALSE(env.HostExists("g/a.txt"));
}

} // namespace

namespace {

class PasswordTimeoutTest : public FrameFixture
{
};

TEST_F(PasswordTimeoutTest, TimeoutWhileAModalDialogIsUp_WaitsForItToClose)
{
    // Puts the program on a test clock that moves when AdvanceTestClock is called, so the test
    // does not wait for real time.
    SetTestClock(TestClock {});
    StartFrame();
    prompt.Answer(u"pw");
    ASSERT_NE(Frame().Passwords().GetPassword(nullptr, false), nullptr);
    // Six minutes in milliseconds, 360000, which is long enough for the password to expire.
    AdvanceTestClock(6 * 60 * 1000);
    {
        // As while the tree search's worker decrypts inside its progress dialog.
        ModalUiScope modal;
        // An event to the frame is enough to have the timeout looked at, as the end of the test
        // shows. Inside the modal scope neither this event nor the timer call may drop the
        // password.
        QCoreApplication::postEvent(&Frame(), new QEvent(QEvent::User));
        Pump();
        Frame().OnTimer(MainFrame::kPasswordTimerId);
        EXPECT_TRUE(Frame().Passwords().HasPassword());
    }
    // The same event as before, now with the modal scope gone, so the scope alone makes the
    // difference.
    QCoreApplication::postEvent(&Frame(), new QEvent(QEvent::User));
    Pump();
    EXPECT_FALSE(Frame().Passwords().HasPassword());
    // Goes back to the real clock, which the tests that follow in this process expect.
    SetTestClock(std::nullopt);
}

} // namespace

namespace {

class StatusAndPicturesTest : public FrameFixture
{
};

TEST_F(StatusAndPicturesTest, StatusBar_HasFourPartsWithTheirRightEdges)
{
    StartFrame();
    StatusBar* status = Bars().Status();
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(status->width(), Frame().width());
    int w = status->width();
    int h = status->height();
    // The right edges, counted back from the right in bar heights. With a width of 800 and a
    // height of 20 they are 660, 700, 740 and 780: each indicator is 40 wide, part 0 takes the
    // rest, and 20 stay free at the end.
    std::array<int, 4> edges { w - 7 * h, w - 5 * h, w - 3 * h, w - h };
    EXPECT_EQ(status->PartEdges(), edges);
    for (int part = 0; part < 4; ++part) {
        // The parts are labels named after the bar and their index, from 108.0 to 108.3.
        auto* label = status->findChild<QLabel*>(QStringLiteral("108.%1").arg(part));
        ASSERT_NE(label, nullptr);
        // QRect::right() is the last pixel inside the rectangle, one less than the edge.
        EXPECT_EQ(label->geometry().right() + 1, edges[size_t(part)]) << part;
        // Part 0 is drawn without borders; the indicators have theirs.
        EXPECT_EQ(label->frameShape() == QFrame::NoFrame, part == 0) << part;
    }
    // In two-pane mode an empty pane holds a new note.
    EXPECT_EQ(status->PartText(2), QStringLiteral("New"));
    EXPECT_EQ(status->PartText(0), QString());
    // The edges hang on the width, so they have to move with the window; the height is taken to be
    // unchanged.
    Frame().resize(500, 400);
    Pump();
    w = status->width();
    EXPECT_EQ(status->PartEdges()[0], w - 7 * h);
}

TEST_F(StatusAndPicturesTest, StatusBar_IndicatorsShowTheirWholeWords)
{
    StartFrame();
    StatusBar* status = Bars().Status();
    // Starts at 1 because part 0 has no fixed words and takes whatever width is left.
    for (int part = 1; part < 4; ++part) {
        auto* label = status->findChild<QLabel*>(QStringLiteral("108.%1").arg(part));
        ASSERT_NE(label, nullptr);
        for (const char* word : { "View", "New", "Update" }) {
            status->SetPartText(part, QString::fromLatin1(word));
            // contentsRect leaves out the label's frame, so the word and its indent must fit
            // between the borders.
            EXPECT_GE(label->contentsRect().width(),
                label->fontMetrics().horizontalAdvance(QString::fromLatin1(word)) + label->indent())
                << part << " " << word;
        }
        status->SetPartText(part, QString());
    }
}

TEST_F(StatusAndPicturesTest, TreePictures_AreTenDistinctCrispImages)
{
    StartFrame();
    std::vector<QImage> images;
    for (int index = 0; index < 10; ++index) {
        const QIcon& icon = TreeImage(index);
        QPixmap small = icon.pixmap(QSize(16, 16), 1.0);
        // The size asked for is in logical pixels and pixmap.size() is in device pixels, so at a
        // ratio of 2 an icon of 16 must come back as 32.
        QPixmap large = icon.pixmap(QSize(16, 16), 2.0);
        ASSERT_FALSE(small.isNull()) << index;
        EXPECT_EQ(small.size(), QSize(16, 16)) << index;
        EXPECT_EQ(large.size(), QSize(32, 32)) << index;
        images.push_back(small.toImage());
    }
    // Compares each pair once, 45 for ten pictures, so that no two states in the tree look the
    // same.
    for (size_t a = 0; a < images.size(); ++a)
        for (size_t b = a + 1; b < images.size(); ++b)
            EXPECT_NE(images[a], images[b]) << a << " and " << b;
    // The index just past the last picture gives an empty icon.
    EXPECT_TRUE(TreeImage(10).isNull());
    EXPECT_FALSE(Frame().windowIcon().isNull());
}

TEST_F(StatusAndPicturesTest, NotePictures_ShowEncryptionAndTheMark)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("f/b.txt", "b\r\n");
    StartFrame();
    // QIcon has no comparison of its own, so the pictures are compared as rendered images.
    auto picture = [](QTreeWidgetItem* item) { return item->icon(0).pixmap(16, 16).toImage(); };
    auto image = [](int index) { return TreeImage(index).pixmap(16, 16).toImage(); };
    EXPECT_EQ(picture(Item("a")), image(2));
    EXPECT_EQ(picture(Item("f")), image(0));
    Tree().ExpandItem(Item("f"));
    EXPECT_EQ(picture(Item("f")), image(1));
    Tree().CollapseItem(Item("f"));
    EXPECT_EQ(picture(Item("f")), image(0));
    Tree().SelectItem(Item("f"));
    Frame().OnCommand(cmd::Cut);
    // A marked folder has its own picture, 6, in place of 0.
    EXPECT_EQ(picture(Item("f")), image(6));
    Tree().SelectItem(Item("a"));
    Frame().OnCommand(cmd::Copy);
    EXPECT_EQ(picture(Item("a")), image(4));
    // Copying the note moved the mark, as only one item holds it at a time, so the cut folder
    // shows its plain picture again.
    EXPECT_EQ(picture(Item("f")), image(0));
    EXPECT_EQ(picture(Tree().VirtualRootItem()), image(8));
}

} // namespace
