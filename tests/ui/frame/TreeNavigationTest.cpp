// SPDX-License-Identifier: GPL-3.0-or-later
// Moving through the tree: URIs, lazy reading, keys, double-click, application buttons,
// and the virtual folders.
#include "FrameFixture.h"

#include <QMenu>

#include "crypt/PasswordManager.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/TreeViewItem.h"
#include "vfolder/VFManager.h"

namespace {

// The tests drive a whole frame: they write notes, call StartFrame, move through the tree by
// click, key, command or address, and then check the result. The selected item and the note shown
// in the detail pane are separate states that can differ, as with an encrypted note whose password
// is not known, so many tests check both. Answers to prompts and message boxes are queued before
// the action that asks for them. The parameterized fixtures repeat one scenario with another note
// depth, pane mode or root state.
class TreeNavigationTest : public FrameFixture
{
};

TEST_F(TreeNavigationTest, GetURI_GivesTheItemAddresses)
{
    env.WriteHostFile("x/n.txt", "n\r\n");
    StartFrame();
    std::u16string uri;
    ASSERT_TRUE(Tree().GetURI(Tree().RootItem(), uri));
    EXPECT_EQ(uri, u"vellu://default/");
    // A folder's address ends with a slash and a note's with its file name, extension included,
    // though item paths leave the extension out.
    ASSERT_TRUE(Tree().GetURI(Item("x"), uri));
    EXPECT_EQ(uri, u"vellu://default/x/");
    ASSERT_TRUE(Tree().GetURI(Item("x/n"), uri));
    EXPECT_EQ(uri, u"vellu://default/x/n.txt");
    ASSERT_TRUE(Tree().GetURI(Tree().VirtualRootItem(), uri));
    EXPECT_EQ(uri, u"vellu://@vfolder/");
    // The lookup ignores case, so X/N.txt finds x/n; an unknown name after the scheme finds
    // nothing.
    EXPECT_EQ(Tree().GetItemFromURI(u"vellu://default/X/N.txt"), Item("x/n"));
    EXPECT_EQ(Tree().GetItemFromURI(u"vellu://other/x/"), nullptr);
}

TEST_F(TreeNavigationTest, EmptyFolder_StaysCollapsedWithItsButton_ReadAgainLater)
{
    env.MakeHostDir("empty");
    StartFrame();
    QTreeWidgetItem* folder = Item("empty");
    Tree().ExpandItem(folder);
    EXPECT_FALSE(folder->isExpanded());
    // A child count of 1 therefore does not mean that the folder holds a note.
    EXPECT_EQ(folder->childCount(), 1); // the placeholder keeps the expand button
    env.WriteHostFile("empty/late.txt", "late\r\n");
    // Expanding reads the folder again, so the new note is found without waiting for the watcher.
    Tree().ExpandItem(folder);
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_NE(Item("empty/late"), nullptr);
}

TEST_F(TreeNavigationTest, ShiftArrows_SelectParentAndSiblings)
{
    env.WriteHostFile("f/a.txt", "a\r\n");
    env.WriteHostFile("f/b.txt", "b\r\n");
    StartFrame();
    ClickItem(Item("f/a"));
    Tree().setFocus();
    // With Shift, Down and Up go to the next and previous sibling, and Left goes to the parent.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Tree().currentItem(), Item("f/b"));
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Tree().currentItem(), Item("f/a"));
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Tree().currentItem(), Item("f"));
}

TEST_F(TreeNavigationTest, ArrowKeysInTwoPanes_ShowPlainNotes_EncryptedOnlyWithThePassword)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("b.txt", "b\r\n");
    env.WriteHostFile("c.txt", "c\r\n");
    StartFrame();
    ClickItem(Item("b"));
    prompt.Answer(u"pw");
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    // Encrypting leaves the password known; unless it is forgotten here, the arrow key could show
    // the note.
    Frame().Passwords().ForgetPassword();
    ClickItem(Item("a"));
    Tree().setFocus();
    Key(Qt::Key_Down);
    EXPECT_EQ(Tree().currentItem(), Item("b"));
    EXPECT_EQ(EditorText(), QStringLiteral("a\n")); // not shown without the password
    // The one call came from encrypting: passing over the note with the arrow keys must not ask.
    EXPECT_EQ(prompt.CallCount(), 1);
    // The key moves on from the selected b, not from the shown a, so it reaches c.
    Key(Qt::Key_Down);
    EXPECT_EQ(EditorText(), QStringLiteral("c\n"));
    EXPECT_TRUE(Frame().Memos().SelectionMoved());
}

TEST_F(TreeNavigationTest, DecryptingTheSelectedNoteLeftUnshown_ShowsItInTwoPanes)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("b.txt", "b\r\n");
    StartFrame();
    ClickItem(Item("b"));
    prompt.Answer(u"pw");
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    Frame().Passwords().ForgetPassword();
    ClickItem(Item("a"));
    Tree().setFocus();
    Key(Qt::Key_Down);
    ASSERT_EQ(EditorText(), QStringLiteral("a\n")); // not shown without the password
    prompt.Answer(u"pw");
    // The command acts on the selected b although the pane still shows a. It needs the password
    // again, hence the second answer.
    Frame().OnCommand(cmd::Decrypt);
    Pump();
    EXPECT_TRUE(env.HostExists("b.txt"));
    // The selected note and the pane agree again: the decrypted note is shown.
    EXPECT_EQ(Tree().currentItem(), Item("b"));
    EXPECT_EQ(EditorText(), QStringLiteral("b\n"));
    std::u16string uri;
    ASSERT_TRUE(Tree().GetURI(Item("b"), uri));
    EXPECT_TRUE(Frame().Memos().IsCurrentNote(uri));
}

// Back to two panes from one pane, where the selection may have wandered: the open note's
// item is selected again, even after the root was closed.
class BackToTwoPanesTest : public FrameFixture, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(BackToTwoPanesTest, SelectsTheOpenNoteWithTheRootClosed)
{
    QString path = QString::fromUtf8(GetParam());
    // The parameter is an item path without extension: "f/g/a" stands for the file f/g/a.txt.
    env.WriteHostFile(path.toStdString() + ".txt", "a\r\n");
    env.WriteHostFile("other.txt", "other\r\n");
    StartFrame();
    ClickItem(Item(path));
    ASSERT_EQ(EditorText(), QStringLiteral("a\n"));
    // The same command switches both ways: this call leaves two panes and the one after the
    // collapse returns to them.
    Frame().OnCommand(cmd::TwoPanes);
    Pump();
    ASSERT_FALSE(Frame().TwoPaneMode());
    Tree().CollapseItem(Tree().RootItem());
    Pump();
    Frame().OnCommand(cmd::TwoPanes);
    Pump();
    ASSERT_TRUE(Frame().TwoPaneMode());
    // Taken before Item looks the note up, so it is the selection that the switch itself made.
    QTreeWidgetItem* selected = Tree().currentItem();
    std::u16string uri;
    ASSERT_TRUE(Tree().GetURI(selected, uri));
    EXPECT_TRUE(Frame().Memos().IsCurrentNote(uri)) << ToQString(uri).toStdString();
    EXPECT_EQ(selected, Item(path));
    EXPECT_EQ(EditorText(), QStringLiteral("a\n"));
}

INSTANTIATE_TEST_SUITE_P(OpenNotes, BackToTwoPanesTest, ::testing::Values("a", "f/g/a"),
    [](const auto& row) { return std::string(row.index == 0 ? "InTheRoot" : "TwoFoldersDown"); });

TEST_F(TreeNavigationTest, EnterOnANote_OpensItInTheDetailPane_EnterOnAFolderToggles)
{
    env.WriteHostFile("f/a.txt", "a\r\n");
    StartFrame();
    QTreeWidgetItem* folder = Item("f");
    Tree().SelectItem(folder);
    Tree().setFocus();
    // The first Enter expands the folder and the second collapses it.
    Key(Qt::Key_Return);
    EXPECT_TRUE(folder->isExpanded());
    Key(Qt::Key_Return);
    EXPECT_FALSE(folder->isExpanded());
    Tree().SelectItem(Item("f/a"));
    Key(Qt::Key_Return);
    EXPECT_EQ(EditorText(), QStringLiteral("a\n"));
    // Pane 2 is the detail pane and pane 1 the tree.
    EXPECT_EQ(Frame().ActivePane(), 2);
}

TEST_F(TreeNavigationTest, ApplicationButtons_OpenTheNoteInTheTree_ReturnInTheDetailPane)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    Tree().SelectItem(Item("a"));
    Tree().setFocus();
    Pump();
    Key(Qt::Key_Launch3);
    EXPECT_EQ(EditorText(), QStringLiteral("a\n"));
    EXPECT_EQ(Frame().ActivePane(), 2);
    // In the detail pane this hot key leaves the pane active; the Launch1 key below goes back to
    // the tree.
    Frame().OnHotKey(198);
    Pump();
    EXPECT_EQ(Frame().ActivePane(), 2);
    Key(Qt::Key_Launch1);
    Pump();
    EXPECT_EQ(Frame().ActivePane(), 1);
}

TEST_F(TreeNavigationTest, QuickFilterResult_ListsLinksThatJumpToTheirNote)
{
    env.WriteHostFile("apple.txt", "apple pie\r\n");
    env.WriteHostFile("other.txt", "nothing\r\n");
    StartFrame();
    // This only defines the folder; InsertVirtualFolder below puts it into the tree. Of the two
    // notes only apple.txt contains the word, so one link is expected.
    const VFolderDef* definition
        = Frame().VirtualFolders()->CreateGrepFolder(u"", u"apple", false, false, false, false);
    ASSERT_NE(definition, nullptr);
    ASSERT_TRUE(Tree().InsertVirtualFolder());
    QTreeWidgetItem* virtualRoot = Tree().VirtualRootItem();
    ASSERT_TRUE(virtualRoot->isExpanded());
    ASSERT_EQ(virtualRoot->childCount(), 1);
    QTreeWidgetItem* folder = virtualRoot->child(0);
    std::u16string uri;
    ASSERT_TRUE(Tree().GetURI(folder, uri));
    EXPECT_EQ(uri, u"vellu://@vfolder/" + FromQString(folder->text(0)) + u"/");
    Tree().ExpandItem(folder);
    ASSERT_EQ(folder->childCount(), 1);
    QTreeWidgetItem* link = folder->child(0);
    EXPECT_EQ(link->text(0), QStringLiteral("apple"));
    TreeViewItem* object = MemoSelectView::ObjectOf(link);
    // The link only refers to a note, so it can be followed but not deleted.
    EXPECT_FALSE(object->IsOperationEnabled(Tree(), op::Delete));
    EXPECT_TRUE(object->IsOperationEnabled(Tree(), op::Jump));
    // The runner stands in for showing the menu and returns the action to choose, found by its
    // object name. It must be set before OnContextMenu.
    Tree().SetContextMenuRunner([](QMenu& menu, const QPoint&) {
        return menu.findChild<QAction*>(QStringLiteral("40060"));
    });
    Tree().OnContextMenu(Tree().visualItemRect(link).center());
    Pump();
    // The selection is now the note's own item, no longer the link.
    EXPECT_EQ(Tree().currentItem(), Item("apple"));
}

// Showing another note by its address (a bookmark, a jump, a found note) while the open
// note has edits: the save question comes first, and Cancel keeps the note and its edits.
class ShowOtherNoteTest : public FrameFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ShowOtherNoteTest, ModifiedNote_CancelKeepsItAndItsEdits)
{
    bool twoPanes = GetParam();
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("b.txt", "b\r\n");
    StartFrame();
    if (twoPanes) {
        ClickItem(Item("a"));
    } else {
        Frame().OnCommand(cmd::TwoPanes);
        Pump();
        // With one pane a double-click opens the note, where a single click is enough with two.
        DoubleClickItem(Item("a"));
    }
    ASSERT_EQ(EditorText(), QStringLiteral("a\n"));
    Editor().setFocus();
    Type(QStringLiteral("typed "));
    boxes.Answer(IDCANCEL); // "Memo has been modified. Save changes?"
    // A null result tells the caller that the other note was not shown.
    EXPECT_EQ(Tree().ShowItemByURI(u"vellu://default/b.txt", true, true), nullptr);
    Pump();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Memo has been modified. Save changes?");
    EXPECT_EQ(EditorText(), QStringLiteral("typed a\n"));
    EXPECT_TRUE(Detail().IsModify());
    std::u16string uri;
    ASSERT_TRUE(Tree().GetURI(Item("a"), uri));
    EXPECT_TRUE(Frame().Memos().IsCurrentNote(uri));
    // With one pane the selection need not follow the open note, so it is checked for two panes
    // only.
    if (twoPanes) {
        EXPECT_EQ(Tree().currentItem(), Item("a"));
    }
}

INSTANTIATE_TEST_SUITE_P(Panes, ShowOtherNoteTest, ::testing::Bool(),
    [](const auto& row) { return std::string(row.param ? "Two" : "One"); });

// A note opened through a virtual folder's link and saved under a new headline: the link
// follows it (the link is the selection when the note's own item is not read).
class LinkFollowsTest : public FrameFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LinkFollowsTest, SavingUnderANewHeadline_TheLinkTakesTheNewName)
{
    bool rootOpen = GetParam();
    env.WriteHostFile("apple.txt", "apple pie\r\n");
    env.WriteHostFile("other.txt", "nothing\r\n");
    StartFrame();
    QTreeWidgetItem* folder = InsertGrepFolder(u"apple");
    ASSERT_NE(folder, nullptr);
    Tree().ExpandItem(folder);
    ASSERT_EQ(folder->childCount(), 1);
    QTreeWidgetItem* link = folder->child(0);
    // With the root closed, the link has to be updated without the note's own item being in view.
    if (!rootOpen)
        Tree().CollapseItem(Tree().RootItem());
    ClickItem(link);
    ASSERT_EQ(EditorText(), QStringLiteral("apple pie\n"));
    Editor().setFocus();
    // Ctrl+Home puts the cursor before the headline, so "green " and "apple pie" give the new file
    // name "green apple pie.txt".
    Key(Qt::Key_Home, Qt::ControlModifier);
    Type(QStringLiteral("green "));
    Key(Qt::Key_S, Qt::ControlModifier);
    Pump();
    ASSERT_TRUE(env.HostExists("green apple pie.txt"));
    ASSERT_FALSE(env.HostExists("apple.txt"));
    ASSERT_EQ(folder->childCount(), 1);
    // The link is fetched from the folder again, so the check holds whether the save renamed the
    // row or replaced it.
    EXPECT_EQ(folder->child(0)->text(0).toStdString(), "green apple pie");
    std::u16string uri;
    ASSERT_TRUE(Tree().GetURI(folder->child(0), uri));
    EXPECT_TRUE(Frame().Memos().IsCurrentNote(uri)) << ToQString(uri).toStdString();
    // Only the address is compared, so the selection may be either the link or the note's own
    // item.
    ASSERT_TRUE(Tree().GetURI(Tree().currentItem(), uri));
    EXPECT_TRUE(Frame().Memos().IsCurrentNote(uri)) << ToQString(uri).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Root, LinkFollowsTest, ::testing::Bool(),
    [](const auto& row) { return std::string(row.param ? "Open" : "Closed"); });

} // namespace
