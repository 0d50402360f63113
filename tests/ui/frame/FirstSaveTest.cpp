// SPDX-License-Identifier: GPL-3.0-or-later
// The very first note of a new user: an empty root (or an empty folder), two panes, the
// detail pane clicked, a headline typed and saved.
#include "FrameFixture.h"

#include <QLineEdit>

#include <filesystem>

#include "ui/common/CommandIds.h"

namespace {

class FirstSaveTest : public FrameFixture
{
protected:
    void ClickDetailPane()
    {
        QTest::mouseClick(Editor().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        Pump();
    }
    void TypeFirstNoteAndSave()
    {
        Type(QStringLiteral("First note"));
        Key(Qt::Key_Return);
        Type(QStringLiteral("hello world"));
        Key(Qt::Key_S, Qt::ControlModifier);
    }
};

TEST_F(FirstSaveTest, EmptyRoot_SavesSelectsAndShowsTheNewNote)
{
    StartFrame();
    ClickDetailPane();
    TypeFirstNoteAndSave();
    EXPECT_EQ(env.ReadHostFile("First note.txt"), "First note\r\nhello world");
    QTreeWidgetItem* item = Item("First note");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Tree().currentItem(), item);
    EXPECT_TRUE(Tree().RootItem()->isExpanded());
    EXPECT_FALSE(Detail().IsModify());
    // The window goes on working: a second note beside the first.
    Frame().OnCommand(cmd::NewMemo);
    Pump();
    Type(QStringLiteral("Second"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(env.ReadHostFile("Second.txt"), "Second");
    EXPECT_EQ(Tree().currentItem(), Item("Second"));
    EXPECT_EQ(Tree().RootItem()->childCount(), 2);
}

TEST_F(FirstSaveTest, EmptySubfolder_SelectsTheNewNoteInIt)
{
    env.MakeHostDir("empty");
    StartFrame();
    ClickItem(Item("empty"));
    // Expanding and collapsing the empty folder leaves no stale child behind.
    Tree().ExpandItem(Item("empty"));
    Tree().CollapseItem(Item("empty"));
    Pump();
    Frame().OnCommand(cmd::NewMemo);
    Pump();
    TypeFirstNoteAndSave();
    EXPECT_EQ(env.ReadHostFile("empty/First note.txt"), "First note\r\nhello world");
    QTreeWidgetItem* item = Item("empty/First note");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Tree().currentItem(), item);
}

TEST_F(FirstSaveTest, NewNoteInAFolder_GoesUnderIt_NotUnderASiblingNamedLikeIt)
{
    env.WriteHostFile("also empty/n.txt", "n\r\n");
    env.MakeHostDir("w");
    StartFrame();
    // Renamed in the tree, the folder keeps its place: "w53q" before "w".
    ClickItem(Item("also empty"));
    Tree().setFocus();
    Frame().OnCommand(cmd::Rename);
    Pump();
    auto* label = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(label, nullptr);
    label->selectAll();
    QTest::keyClicks(label, QStringLiteral("w53q"));
    QTest::keyClick(label, Qt::Key_Return);
    Pump();
    ASSERT_TRUE(env.HostExists("w53q/n.txt"));
    ClickItem(Item("w"));
    ClickDetailPane();
    TypeFirstNoteAndSave();
    EXPECT_EQ(env.ReadHostFile("w/First note.txt"), "First note\r\nhello world");
    EXPECT_NE(Item("w/First note"), nullptr);
    EXPECT_EQ(Item("w53q/First note"), nullptr);
    EXPECT_EQ(Item("w53q")->childCount(), 1);
}

TEST_F(FirstSaveTest, NewNoteBesideALinkWhoseFolderIsGone_GoesToTheRoot)
{
    env.WriteHostFile("a/b/apple.txt", "apple\r\n");
    StartFrame();
    QTreeWidgetItem* folder = InsertGrepFolder(u"apple");
    ASSERT_NE(folder, nullptr);
    Tree().ExpandItem(folder);
    ASSERT_EQ(folder->childCount(), 1);
    ASSERT_NE(Item("a/b"), nullptr);
    std::filesystem::remove_all(std::filesystem::path(env.HostRoot()) / "a" / "b");
    // The link still names the note of the folder that is gone: a new note beside it.
    Tree().SelectItem(folder->child(0));
    Pump();
    Frame().OnCommand(cmd::NewMemo);
    Pump();
    ClickDetailPane();
    TypeFirstNoteAndSave();
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(env.ReadHostFile("First note.txt"), "First note\r\nhello world");
    EXPECT_FALSE(Detail().IsModify());
    EXPECT_NE(Item("First note"), nullptr);
    EXPECT_EQ(Item("a/First note"), nullptr);
}

} // namespace
