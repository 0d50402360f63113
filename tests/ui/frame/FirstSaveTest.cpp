// The very first note of a new user: an empty root (or an empty folder), two panes, the
// detail pane clicked, a headline typed and saved.
#include "FrameFixture.h"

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

} // namespace
