// SPDX-License-Identifier: GPL-3.0-or-later
// The tree follows the disk: what another program creates, deletes or renames in an
// expanded folder shows within about a second, nothing collapses, the selection stays,
// names that start with a dot never show, and F5 re-reads at once.
#include "FrameFixture.h"

#include <cstdio>

#include "ui/common/CommandIds.h"

namespace {

// The tests change the host folder behind a running frame and compare the labels the tree then
// shows with the expected list. Starting files are written before StartFrame, so the later writes,
// removals and renames count as changes from outside. Labels reads the rows without expanding, so
// looking at a folder cannot cause the re-read being tested. Expected changes are polled for with
// a limit of 5 seconds, while WaitForWatcher gives unwanted ones a fixed time to appear.
class TreeFollowsDiskTest : public FrameFixture
{
protected:
    // The labels below an item as they are (nothing is expanded for it).
    static QStringList Labels(QTreeWidgetItem* item)
    {
        QStringList labels;
        // A null item gives an empty list, so a failed lookup shows up as a wrong comparison. Rows
        // without an object are left out.
        for (int i = 0; item && i < item->childCount(); ++i)
            if (MemoSelectView::ObjectOf(item->child(i)))
                labels.append(item->child(i)->text(0));
        return labels;
    }

    // qWait keeps handling events, so notifications and timers still run meanwhile.
    static void WaitForWatcher() { QTest::qWait(700); }

    void RenameHost(const std::string& from, const std::string& to)
    {
        ASSERT_EQ(
            std::rename((env.HostRoot() + "/" + from).c_str(), (env.HostRoot() + "/" + to).c_str()),
            0);
    }
};

TEST_F(TreeFollowsDiskTest, OutsideChangesShowInExpandedFoldersKeepingSelection)
{
    env.WriteHostFile("a/keep.txt", "keep\r\n");
    env.WriteHostFile("a/gone.txt", "gone\r\n");
    env.WriteHostFile("a/old.txt", "old\r\n");
    env.WriteHostFile("a/inner/deep.txt", "deep\r\n");
    StartFrame();
    ClickItem(Item("a/keep"));
    // Expanded as well, so that the change made one level further down must show too.
    Tree().ExpandItem(Item("a/inner"));
    Pump();
    QTreeWidgetItem* folder = Item("a");
    ASSERT_EQ(Labels(folder), (QStringList { "inner", "gone", "keep", "old" }));

    env.WriteHostFile("a/fresh.txt", "fresh\r\n");
    env.MakeHostDir("b");
    ASSERT_EQ(std::remove((env.HostRoot() + "/a/gone.txt").c_str()), 0);
    RenameHost("a/old.txt", "a/renamed.txt");
    env.WriteHostFile("a/inner/deeper.txt", "deeper\r\n");
    const QStringList expected { "inner", "fresh", "keep", "renamed" };
    // One condition covers all three folders because their updates need not arrive together. The
    // root must reach 2 labels (a, b) and a/inner 2 (deep, deeper).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Labels(folder) == expected && Labels(Tree().RootItem()).size() == 2
                && Labels(Item("a/inner")).size() == 2;
        },
        5000));
    // Compared again outside the wait, so a timeout prints the differing lists.
    EXPECT_EQ(Labels(folder), expected);
    EXPECT_EQ(Labels(Tree().RootItem()), (QStringList { "a", "b" }));
    // The pointer dates from before the changes, so the folder's item has to be kept, not rebuilt.
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_TRUE(Item("a/inner")->isExpanded());
    EXPECT_EQ(Labels(Item("a/inner")), (QStringList { "deep", "deeper" }));
    EXPECT_EQ(Tree().currentItem(), Item("a/keep"));
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(TreeFollowsDiskTest, SelectedNoteDeletedOutside_SelectionMovesToItsFolder)
{
    env.WriteHostFile("a/n.txt", "n\r\n");
    env.WriteHostFile("a/m.txt", "m\r\n");
    StartFrame();
    ClickItem(Item("a/n"));
    ASSERT_EQ(std::remove((env.HostRoot() + "/a/n.txt").c_str()), 0);
    QTreeWidgetItem* folder = Item("a");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Labels(folder) == QStringList { "m" }; }, 5000));
    EXPECT_EQ(Tree().currentItem(), Item("a"));
}

// Hidden names (a git checkout, a sync tool's own folders and temporary files) never
// show; a sync tool's conflict copies are ordinary notes.
TEST_F(TreeFollowsDiskTest, HiddenNamesNeverShow_ConflictCopiesDo)
{
    env.WriteHostFile(".git/HEAD", "ref");
    env.WriteHostFile(".stfolder/.keep", "");
    env.WriteHostFile("n.txt", "n\r\n");
    StartFrame();
    EXPECT_EQ(Labels(Tree().RootItem()), QStringList { "n" });
    // The names above test the first read of the folder; these, written while the frame runs, test
    // the later updates.
    env.WriteHostFile(".syncthing.n.txt.tmp", "partial");
    env.WriteHostFile(".hidden note.txt", "hidden");
    env.WriteHostFile("n.sync-conflict-20261222-101010-ABCDEFG.txt", "n\r\nother\r\n");
    env.WriteHostFile("n (conflicted copy 2026-12-22).txt", "n\r\nthird\r\n");
    const QStringList expected { "n", "n (conflicted copy 2026-12-22)",
        "n.sync-conflict-20261222-101010-ABCDEFG" };
    EXPECT_TRUE(QTest::qWaitFor([&] { return Labels(Tree().RootItem()) == expected; }, 5000));
    WaitForWatcher(); // and nothing hidden comes later
    EXPECT_EQ(Labels(Tree().RootItem()), expected);
}

TEST_F(TreeFollowsDiskTest, OwnSaveUnderNewName_LeavesOneItem)
{
    env.WriteHostFile("old title.txt", "old title\r\n");
    StartFrame();
    ClickItem(Item("old title"));
    // Typing over the selected text replaces the headline, so the save takes a new file name.
    Detail().SelectAll();
    Type(QStringLiteral("new title"));
    Frame().OnCommand(cmd::Save);
    // The save changes the disk too; a late notification about it must not add a second item.
    WaitForWatcher();
    EXPECT_EQ(Labels(Tree().RootItem()), QStringList { "new title" });
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(TreeFollowsDiskTest, F5_RereadsTheExpandedFoldersAtOnce)
{
    env.WriteHostFile("a/n.txt", "n\r\n");
    StartFrame();
    ClickItem(Item("a/n"));
    Tree().setFocus();
    env.WriteHostFile("a/fresh.txt", "fresh\r\n");
    Key(Qt::Key_F5);
    // Checked without waiting for the watcher, so the new note has to come from the key.
    EXPECT_EQ(Labels(Item("a")), (QStringList { "fresh", "n" }));
    EXPECT_EQ(Tree().currentItem(), Item("a/n"));
}

} // namespace
