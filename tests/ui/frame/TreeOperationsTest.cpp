// SPDX-License-Identifier: GPL-3.0-or-later
// Item operations through the tree: delete, rename, cut/copy/paste, encryption.
#include "FrameFixture.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include <unistd.h>

#include <sys/stat.h>

#include <QLineEdit>

#include "crypt/PasswordManager.h"
#include "messages/MessageIds.h"
#include "platform/Time.h"
#include "support/TestStrings.h"
#include "support/TrashHome.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/TreeViewItem.h"

namespace {

// Drives the window with clicks, keys and menu commands, then compares three things: the files on
// disk, the items in the tree and the message boxes shown. A test writes its files through env and
// starts the frame, selects an item, queues the answers to the coming boxes and prompts, acts, and
// then checks. Answers go in before the action because the box opens while the action is still
// running. Tree paths carry no extension, so a.txt is the item "a".
class TreeOperationsTest : public FrameFixture
{
protected:
    // Clicks the item as a user would and leaves the focus on the tree, ready for the keys that a
    // test sends next. The ASSERT returns from this helper alone: the test goes on after a missing
    // item, with the failure recorded.
    void Select(const QString& path)
    {
        QTreeWidgetItem* item = Item(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        ClickItem(item);
        Tree().setFocus();
        Pump();
    }
    // Renames whatever is current through the in-place label editor, so a test must select the
    // item first. Return commits the text, and the last Pump lets the work that follows the edit
    // finish before the caller looks at the disk.
    void RenameSelected(const QString& text)
    {
        Frame().OnCommand(cmd::Rename);
        Pump();
        // The label editor is reached through the focus, which it has after the Pump above. The
        // cast gives null for any other widget, so a rename that opened no editor stops here
        // instead of typing into something else.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // The editor starts with the old label; selecting it makes the typed text replace the name
        // rather than add to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        Pump();
    }
    // Gives the picture of the item's first column, or -1 when no object stands behind the item.
    int IconOf(const QString& path)
    {
        QTreeWidgetItem* item = Item(path);
        TreeViewItem* object = MemoSelectView::ObjectOf(item);
        return object ? object->GetIcon(Tree(), 0) : -1;
    }
};

TEST_F(TreeOperationsTest, DeleteNoteForGood_AsksThenRemovesFileAndItem_CancelKeepsBoth)
{
    // The trash is set up although this delete must bypass it: its empty list below proves that
    // the note was not merely moved there.
    std::string trash = UseProcessTrash(env);
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    Select("a");
    boxes.Answer(IDCANCEL);
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(env.HostExists("a.txt"));
    boxes.Answer(IDOK);
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    // One box for the cancelled try and one for the confirmed try. The count is asserted before
    // the index is used, since a missing box would make [1] read past the end.
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].text, u"Delete selected memo for good? It cannot be undone.");
    EXPECT_FALSE(env.HostExists("a.txt"));
    EXPECT_TRUE(TrashInfoTexts(trash).empty());
    EXPECT_EQ(Item("a"), nullptr);
    // The note that was shown is gone from the pane too.
    EXPECT_EQ(EditorText(), QString());
}

// A folder that holds what is not a note is not deleted, and the box names what is in the
// way (the first few, as paths below the folder); its notes stay.
TEST_F(TreeOperationsTest, DeleteFolderHoldingOtherFiles_NamesThemAndKeepsEverything)
{
    env.WriteHostFile("w/n.txt", "n\r\n");
    // A hidden folder with a file in it is the content that is not a note and blocks the deletion.
    env.WriteHostFile("w/.git/HEAD", "ref");
    StartFrame();
    Select("w");
    boxes.Answer(IDOK); // delete the folder for good?
    boxes.Answer(IDOK);
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    // The first box is the delete question, the second the refusal. The folder is named once as
    // ".git/", with a slash, and not by the file inside it.
    EXPECT_EQ(boxes.Calls()[1].text,
        FromQString(FormatMessageText(kMsgOtherFilesNamed, QStringLiteral(".git/"))));
    EXPECT_EQ(env.ReadHostFile("w/n.txt"), "n\r\n");
    EXPECT_TRUE(env.HostExists("w/.git/HEAD"));
    EXPECT_NE(Item("w/n"), nullptr);
}

// Two deletions are undone in reverse order: b was deleted last and comes back first, Work/plan
// second. The undo action must be enabled exactly as long as something is left to bring back.
TEST_F(TreeOperationsTest, DeleteNotes_GoToTheTrash_CtrlZBringsEachBackWithItsBytesAndName)
{
    std::string trash = UseProcessTrash(env);
    env.WriteHostFile("Work/plan.txt", "plan\r\nsteps\r\n");
    env.WriteHostFile("b.txt", "b\r\n");
    StartFrame();
    QAction* undo = Bars().MenuAction(cmd::UndoDelete);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    Select("Work/plan");
    boxes.Answer(IDOK);
    Key(Qt::Key_Delete);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Move selected memo to the trash?");
    EXPECT_FALSE(env.HostExists("Work/plan.txt"));
    EXPECT_EQ(Item("Work/plan"), nullptr);
    std::vector<std::string> infos = TrashInfoTexts(trash);
    ASSERT_EQ(infos.size(), 1u);
    // The trash record must hold the full original path, since the file goes back there. The
    // newline in the search text makes the path match to its end, so a longer name would not pass.
    EXPECT_NE(infos[0].find("Path=" + env.HostRoot() + "/Work/plan.txt\n"), std::string::npos)
        << infos[0];
    EXPECT_TRUE(undo->isEnabled());

    Select("b");
    boxes.Answer(IDOK);
    Key(Qt::Key_Delete);
    EXPECT_FALSE(env.HostExists("b.txt"));

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(env.ReadHostFile("b.txt"), "b\r\n");
    // One undo takes back one deletion: the older note must still be in the trash at this point.
    EXPECT_FALSE(env.HostExists("Work/plan.txt"));
    EXPECT_NE(Item("b"), nullptr);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(env.ReadHostFile("Work/plan.txt"), "plan\r\nsteps\r\n");
    EXPECT_NE(Item("Work/plan"), nullptr);
    EXPECT_TRUE(TrashInfoTexts(trash).empty());
    EXPECT_FALSE(undo->isEnabled());
    // Nothing left to undo: no question, nothing changes.
    Key(Qt::Key_Z, Qt::ControlModifier);
    // Both boxes are the questions of the two deletions, so none of the three undo keys has opened
    // one.
    EXPECT_EQ(boxes.Calls().size(), 2u);
}

TEST_F(TreeOperationsTest, DeleteFolder_GoesToTheTrashWholeAndEditUndoBringsItBack)
{
    std::string trash = UseProcessTrash(env);
    env.WriteHostFile("f/n.txt", "n\r\n");
    env.WriteHostFile("f/inner/m.txt", "m\r\n");
    // A file that is not a note does not stop a move to the trash, unlike deletion for good, which
    // refuses such a folder. It has to come back with the notes.
    env.WriteHostFile("f/picture.png", "png");
    StartFrame();
    Select("f");
    boxes.Answer(IDOK);
    Key(Qt::Key_Delete);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Move selected folder and its memos to the trash?");
    EXPECT_FALSE(env.HostExists("f"));
    // The folder is a single trash entry although it holds three files, so one undo restores the
    // whole of it.
    EXPECT_EQ(TrashInfoTexts(trash).size(), 1u);

    // Undo is started from the menu action here, where the notes' test uses Ctrl+Z, so both ways
    // in are covered.
    Bars().MenuAction(cmd::UndoDelete)->trigger();
    Pump();
    EXPECT_EQ(env.ReadHostFile("f/inner/m.txt"), "m\r\n");
    EXPECT_EQ(env.ReadHostFile("f/picture.png"), "png");
    EXPECT_NE(Item("f/n"), nullptr);
}

TEST_F(TreeOperationsTest, UndoDelete_WhenTheNameWasTakenMeanwhile_SaysWhyAndKeepsBoth)
{
    std::string trash = UseProcessTrash(env);
    env.WriteHostFile("a.txt", "old\r\n");
    StartFrame();
    Select("a");
    boxes.Answer(IDOK);
    Key(Qt::Key_Delete);
    // Another file takes the old name while the first note lies in the trash, so the undo has
    // nowhere to put it back.
    env.WriteHostFile("a.txt", "new\r\n");
    boxes.Answer(IDOK);
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].text, u"Undo delete failed: " + U16(std::strerror(EEXIST)));
    EXPECT_EQ(env.ReadHostFile("a.txt"), "new\r\n");
    // The entry stays in the trash after the failed undo: the old text still exists there, and the
    // new file on disk is not overwritten.
    EXPECT_EQ(TrashInfoTexts(trash).size(), 1u);
}

// No answers are queued, because neither the root nor the virtual root may even raise the delete
// question.
TEST_F(TreeOperationsTest, DeleteKeyOnTopLevelItems_DoesNothing)
{
    StartFrame();
    Tree().SelectItem(Tree().RootItem());
    Tree().setFocus();
    Key(Qt::Key_Delete);
    Tree().SelectItem(Tree().VirtualRootItem());
    Key(Qt::Key_Delete);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(TreeOperationsTest, RenameNote_RenamesFile_ExistingNameRefusedAndLabelKept)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("b.txt", "b\r\n");
    StartFrame();
    Select("a");
    RenameSelected(QStringLiteral("c"));
    EXPECT_FALSE(env.HostExists("a.txt"));
    EXPECT_TRUE(env.HostExists("c.txt"));
    ASSERT_NE(Item("c"), nullptr);
    // The selection stays on the note through its rename. The second RenameSelected relies on
    // this, as it selects nothing itself.
    EXPECT_EQ(Tree().currentItem(), Item("c"));
    boxes.Answer(IDOK);
    RenameSelected(QStringLiteral("b"));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Same name file exists.");
    EXPECT_TRUE(env.HostExists("c.txt"));
    EXPECT_NE(Item("c"), nullptr);
}

TEST_F(TreeOperationsTest, RenameFolder_RenamesOnDisk)
{
    env.WriteHostFile("old/n.txt", "n\r\n");
    StartFrame();
    Select("old");
    RenameSelected(QStringLiteral("new"));
    EXPECT_EQ(env.ReadHostFile("new/n.txt"), "n\r\n");
    EXPECT_FALSE(env.HostExists("old"));
    // The note is looked up below the new folder name, which shows that the tree follows the
    // rename and not just the disk.
    EXPECT_NE(Item("new/n"), nullptr);
}

TEST_F(TreeOperationsTest, RenamingAFolder_SelectionMovingInsideEndsTheEdit)
{
    env.WriteHostFile("f/n.txt", "n\r\n");
    env.MakeHostDir("f/inner");
    StartFrame();
    // Fetched before the edit begins, so that the selection can be moved later without a lookup in
    // between.
    QTreeWidgetItem* inner = Item("f/inner");
    ASSERT_NE(inner, nullptr);
    Select("f");
    Frame().OnCommand(cmd::Rename);
    Pump();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // The steps of RenameSelected are repeated without its Return key, because here the moving
    // selection has to end the edit.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("g"));
    // The selection moves onto an item of the folder while its label is edited (the
    // editor did not lose the focus, which would have ended the edit): the move ends the
    // edit, and the folder is renamed (and read again) once the move is over.
    Tree().SelectItem(inner);
    Pump();
    EXPECT_TRUE(env.HostExists("g/n.txt"));
    EXPECT_FALSE(env.HostExists("f"));
    EXPECT_TRUE(boxes.Calls().empty());
    // The current item ends up being the renamed folder, not the inner one that was selected. Both
    // are looked up by path again, since the folder has been read anew and inner may no longer be
    // used.
    EXPECT_EQ(Tree().currentItem(), Item("g"));
    EXPECT_NE(Item("g/inner"), nullptr);
}

TEST_F(TreeOperationsTest, CutAndPaste_MovesNoteIntoSelectedFolder)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.MakeHostDir("dest");
    StartFrame();
    Select("a");
    Key(Qt::Key_X, Qt::ControlModifier);
    // Cutting changes neither the file nor the picture of the note; it just marks the item, and
    // the paste reads that mark.
    EXPECT_EQ(IconOf("a"), image::Note);
    EXPECT_EQ(Tree().MarkedItem(), MemoSelectView::ObjectOf(Item("a")));
    Select("dest");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(env.HostExists("a.txt"));
    EXPECT_EQ(env.ReadHostFile("dest/a.txt"), "a\r\n");
    EXPECT_EQ(Item("a"), nullptr);
    EXPECT_NE(Item("dest/a"), nullptr);
}

// The copy stays available after a paste. The first paste finds dest empty and writes a.txt; the
// second finds that name taken and writes a(1).txt.
TEST_F(TreeOperationsTest, CopyThenPasteTwice_MakesTwoNumberedCopies)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.MakeHostDir("dest");
    StartFrame();
    Select("a");
    Key(Qt::Key_C, Qt::ControlModifier);
    Select("dest");
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(env.HostExists("a.txt"));
    // The numbered copy comes first in the list because '(' sorts before '.'.
    EXPECT_EQ(env.ListHost("dest"), (std::vector<std::string> { "a(1).txt", "a.txt" }));
    EXPECT_NE(Item("dest/a"), nullptr);
    EXPECT_NE(Item("dest/a(1)"), nullptr);
}

TEST_F(TreeOperationsTest, CutFolderAndPaste_CancelledSaveQuestion_ChangesNothing)
{
    env.WriteHostFile("f/x.txt", "x\r\n");
    env.WriteHostFile("dest/b.txt", "b\r\n");
    StartFrame();
    Select("f");
    Key(Qt::Key_X, Qt::ControlModifier);
    Select("dest/b");
    // The file's CRLF shows as a single line feed in the editor, so editor texts are compared with
    // "\n" and file texts with "\r\n".
    ASSERT_EQ(EditorText(), QStringLiteral("b\n"));
    Editor().setFocus();
    Type(QStringLiteral("typed "));
    // The focus goes back to the tree so that Ctrl+V pastes the cut folder there rather than text
    // into the editor.
    Tree().setFocus();
    Pump();
    boxes.Answer(IDCANCEL); // "Memo has been modified. Save changes?"
    Key(Qt::Key_V, Qt::ControlModifier);
    // The user's Cancel: nothing moved, the edits stay, no error box.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Memo has been modified. Save changes?");
    EXPECT_EQ(env.ReadHostFile("f/x.txt"), "x\r\n");
    EXPECT_FALSE(env.HostExists("dest/f"));
    EXPECT_EQ(env.ReadHostFile("dest/b.txt"), "b\r\n");
    EXPECT_TRUE(Detail().IsModify());
    // The typed text stands before "b" because the caret was still at the start of the note when
    // typing began.
    EXPECT_EQ(EditorText(), QStringLiteral("typed b\n"));
    EXPECT_EQ(Tree().currentItem(), Item("dest/b"));
    EXPECT_NE(Item("f/x"), nullptr);
}

// Moving top into top/sub would make the folder its own descendant, so the paste is refused and
// the note stays where it was.
TEST_F(TreeOperationsTest, MoveFolderIntoItsOwnSubfolder_IsRefusedWithTheMessage)
{
    env.WriteHostFile("top/sub/n.txt", "n\r\n");
    StartFrame();
    Select("top");
    Key(Qt::Key_X, Qt::ControlModifier);
    Select("top/sub");
    boxes.Answer(IDOK);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(boxes.Calls().empty());
    EXPECT_EQ(boxes.Calls().back().text, u"Dst folder is subfolder of src folder");
    EXPECT_TRUE(env.HostExists("top/sub/n.txt"));
}

TEST_F(TreeOperationsTest, TypingLettersInTheTree_ChangesNothing)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("b.txt", "b\r\n");
    StartFrame();
    Select("a");
    // In a plain QTreeView a letter jumps to the next item starting with it, and '*' expands
    // everything below the current item. Here "b" would match the other note, so an unchanged
    // current item shows that the jump is off.
    Type(QStringLiteral("b*"));
    EXPECT_EQ(Tree().currentItem(), Item("a"));
}

TEST_F(TreeOperationsTest, SiblingOrder_FoldersFirstThenNotesIgnoringCase_NewFolderSorted)
{
    // Created out of order on purpose, b before A and c before B, so that the order of creation
    // cannot pass for sorting.
    env.MakeHostDir("f/b");
    env.MakeHostDir("f/A");
    env.WriteHostFile("f/c.txt", "c\r\n");
    env.WriteHostFile("f/B.txt", "B\r\n");
    StartFrame();
    QTreeWidgetItem* folder = Item("f");
    ASSERT_NE(folder, nullptr);
    Tree().ExpandItem(folder);
    QStringList labels;
    for (int i = 0; i < folder->childCount(); ++i)
        labels << folder->child(i)->text(0);
    // The folders A and b come first, then the notes B and c. Folder b and note B are equal
    // ignoring case, and the folder still precedes the note.
    EXPECT_EQ(labels, (QStringList { "A", "b", "B", "c" }));
    // The new folder differs from the existing "A" in case alone, which takes a file system that
    // tells case apart.
    ASSERT_TRUE(Frame().Memos().CreateFolder(folder, u"a"));
    // Equal labels ignoring case keep their order: the new one goes after "A".
    EXPECT_EQ(folder->child(1)->text(0), QStringLiteral("a"));
    EXPECT_TRUE(env.HostExists("f/a"));
}

TEST_F(TreeOperationsTest, NewFolderNameLeavingTheSelectedFolder_IsRefused)
{
    env.MakeHostDir("f");
    StartFrame();
    // Covers the parent, the folder itself, and a separator of either kind inside the name; the
    // backslash counts too, although the host path uses slashes.
    for (const char16_t* name : { u"..", u".", u"x/y", u"..\\up" })
        EXPECT_FALSE(Frame().Memos().CreateFolder(Item("f"), name));
    EXPECT_EQ(env.ListHost("f"), std::vector<std::string> {});
    // The root is listed as well, because a name that climbs out of f would leave its folder
    // beside f and not in it.
    EXPECT_EQ(env.ListHost(), std::vector<std::string> { "f" });
}

TEST_F(TreeOperationsTest, EncryptAndDecryptNote_ChangesFileAndPicture)
{
    env.WriteHostFile("secret.txt", "secret\r\nbody\r\n");
    StartFrame();
    Select("secret");
    // One password is queued for the whole test. Decrypting has to use the one given for
    // encrypting, which the call count of 1 at the end confirms.
    prompt.Answer(u"pw");
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    EXPECT_FALSE(env.HostExists("secret.txt"));
    EXPECT_TRUE(env.HostExists("secret.chi"));
    // A file that merely got a new extension would still begin with "secr", the start of the plain
    // text.
    EXPECT_NE(env.ReadHostFile("secret.chi").substr(0, 4), "secr");
    EXPECT_EQ(IconOf("secret"), image::CryptedNote);
    EXPECT_EQ(Tree().currentItem(), Item("secret"));
    // The menu follows the state of the selected note: once it is encrypted, only the opposite
    // operation is offered.
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::Encrypt));
    EXPECT_TRUE(Bars().IsMenuEnabled(cmd::Decrypt));
    Frame().OnCommand(cmd::Decrypt);
    Pump();
    EXPECT_EQ(env.ReadHostFile("secret.txt"), "secret\r\nbody\r\n");
    EXPECT_FALSE(env.HostExists("secret.chi"));
    EXPECT_EQ(IconOf("secret"), image::Note);
    EXPECT_EQ(prompt.CallCount(), 1);
}

// A note with a second name outside the root is never wiped: encrypt, delete for good,
// move and a folder's encryption remove only its name here, and the window says that the
// plain text still exists under the other name.
TEST_F(TreeOperationsTest, HardLinkedNote_EachOperationSaysThePlainTextStaysElsewhere)
{
    // One operation on one hard-linked note. The rows run in order in the same window, so boxes
    // and the password carry over from one to the next.
    struct Row
    {
        const char* note; // below the root
        std::function<void()> run;
        int boxes; // the boxes the operation shows before the one under test
    };
    env.MakeHostDir("dest");
    const char* notes[] = { "enc.txt", "del.txt", "mov.txt", "box/inner.txt" };
    for (const char* note : notes) {
        env.WriteHostFile(note, std::string(note) + "\r\nplain\r\n");
        // The other name lies beside the root and is flat: "box/inner.txt" loses its first four
        // characters and becomes "other-inner.txt", while "enc.txt" stays whole as
        // "other-enc.txt". The first letter 'b' selects the cut, so a new row whose note starts
        // with 'b' must sit in a folder with a three-letter name.
        std::string other
            = env.HostDir() + "/other-" + std::string(note).substr(note[0] == 'b' ? 4 : 0);
        ASSERT_EQ(::link((env.HostRoot() + "/" + note).c_str(), other.c_str()), 0);
    }
    StartFrame();
    // A single answer serves both encrypting rows, the note and the folder.
    prompt.Answer(u"pw");
    const Row rows[] = {
        { "enc.txt",
            [&] {
                Select("enc");
                Frame().OnCommand(cmd::Encrypt);
            },
            0 },
        { "del.txt",
            [&] {
                Select("del");
                Key(Qt::Key_Delete, Qt::ShiftModifier);
            },
            1 },
        { "mov.txt",
            [&] {
                Select("mov");
                Key(Qt::Key_X, Qt::ControlModifier);
                Select("dest");
                Key(Qt::Key_V, Qt::ControlModifier);
            },
            0 },
        { "box/inner.txt",
            [&] {
                Select("box");
                Frame().OnCommand(cmd::Encrypt);
            },
            1 },
    };
    const std::u16string said = FromQString(FormatMessageText(kMsgTextKeptUnderOtherName, 1LL));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // The recorder keeps the boxes of earlier rows, so each row counts from where the last one
        // ended.
        size_t before = boxes.Calls().size();
        // Queues one answer more than row.boxes, for the message under test: the delete row gets
        // two (question, then message), the plain encrypt row one.
        for (int i = 0; i <= row.boxes; ++i)
            boxes.Answer(IDOK);
        row.run();
        Pump();
        EXPECT_FALSE(env.HostExists(row.note));
        ASSERT_EQ(boxes.Calls().size(), before + size_t(row.boxes) + 1);
        EXPECT_EQ(boxes.Calls().back().text, said);
        std::string name = std::string(row.note).substr(row.note[0] == 'b' ? 4 : 0);
        // Both names share the same data on disk, so a wipe through the note's name would show in
        // this text. It is opened directly because the file lies outside the root.
        std::ifstream other(env.HostDir() + "/other-" + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(other)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, std::string(row.note) + "\r\nplain\r\n") << "the other name was wiped";
    }
}

// A read-only note gets its encrypted copy but cannot be wiped: one warning that names
// the file left behind, no "Encryption failed", and both files in the tree.
TEST_F(TreeOperationsTest, EncryptReadOnlyNote_WarnsOnceNamingTheRemainingFile)
{
    env.WriteHostFile("Rn.txt", "Rn\r\nbody\r\n");
    // Mode 0444 refuses an ordinary user writing to the file, while creating Rn.chi depends on the
    // folder's permissions. That is why the encrypted copy succeeds and the wipe does not.
    ASSERT_EQ(::chmod((env.HostRoot() + "/Rn.txt").c_str(), 0444), 0);
    StartFrame();
    Select("Rn");
    prompt.Answer(u"pw");
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // The file left behind, as the file manager shows it, and why it stays.
    EXPECT_EQ(Utf8(boxes.Calls()[0].text),
        "Delete memo that before encrypted failed. Please delete manually.\n" + env.HostRoot()
            + "/Rn.txt\nPermission denied");
    EXPECT_TRUE(env.HostExists("Rn.txt"));
    EXPECT_TRUE(env.HostExists("Rn.chi"));
    QTreeWidgetItem* root = Item(QString());
    ASSERT_NE(root, nullptr);
    int named = 0;
    // Both files have the label "Rn", since the extension is not shown. A lookup by path could not
    // tell two items from one, so the labels are counted.
    for (int i = 0; i < root->childCount(); ++i)
        named += root->child(i)->text(0) == QStringLiteral("Rn");
    EXPECT_EQ(named, 2);
}

TEST_F(TreeOperationsTest, EncryptFolder_EncryptsEveryNoteBelowIt_CancelledPasswordIsNoFailure)
{
    env.WriteHostFile("box/one.txt", "one\r\n");
    env.WriteHostFile("box/inner/two.txt", "two\r\n");
    StartFrame();
    Select("box");
    // The answers are used in this order: OK to the folder question, Cancel at the password
    // prompt, OK to the message that follows.
    boxes.Answer(IDOK);
    prompt.Cancel();
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].text, u"Get password failed.");
    EXPECT_TRUE(env.HostExists("box/one.txt"));

    // The second try asks the folder question again, and this time it gets a password. The notes
    // are encrypted at both depths, box/one and box/inner/two.
    boxes.Answer(IDOK);
    prompt.Answer(u"pw");
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    EXPECT_TRUE(env.HostExists("box/one.chi"));
    EXPECT_TRUE(env.HostExists("box/inner/two.chi"));
    EXPECT_FALSE(env.HostExists("box/one.txt"));

    // Decrypting needs the folder question answered but no new password, as the one just given is
    // still held.
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::Decrypt);
    Pump();
    EXPECT_EQ(env.ReadHostFile("box/one.txt"), "one\r\n");
    EXPECT_EQ(env.ReadHostFile("box/inner/two.txt"), "two\r\n");
}

TEST_F(TreeOperationsTest, PasswordTimeout_ClosesEncryptedNoteAsNewNote_PlainNoteStays)
{
    env.WriteHostFile("plan.txt", "plan\r\n");
    env.WriteHostFile("plain.txt", "plain\r\n");
    // Time is taken over by the test, so the time-out can be reached by advancing the clock
    // instead of waiting.
    SetTestClock(TestClock {});
    StartFrame();
    Select("plan");
    prompt.Answer(u"pw");
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    ASSERT_TRUE(env.HostExists("plan.chi"));
    DoubleClickItem(Item("plan"));
    EXPECT_EQ(EditorText(), QStringLiteral("plan\n"));
    Editor().setFocus();
    Editor().moveCursor(QTextCursor::End);
    Type(QStringLiteral("more"));
    // Six minutes in milliseconds, which is past the time the password is kept.
    AdvanceTestClock(6 * 60 * 1000);
    // Advancing the clock alone triggers nothing; the window notices the time-out when it handles
    // an event, so a neutral one is posted. Qt's queue takes ownership of the event and deletes
    // it.
    QCoreApplication::postEvent(&Frame(), new QEvent(QEvent::User));
    Pump();
    // The next event after the time-out closes the note: saved as a new note beside it.
    EXPECT_FALSE(Frame().Passwords().HasPassword());
    EXPECT_EQ(EditorText(), QString());
    // The name plan.chi is taken by the note itself, so the edited text goes to plan(1).chi, still
    // encrypted.
    EXPECT_TRUE(env.HostExists("plan(1).chi"));
    EXPECT_EQ(Frame().ActivePane(), 1);

    Select("plain");
    prompt.Answer(u"pw");
    // Opening a plain note needs no password, so one is requested directly. Without it, the second
    // time-out would have nothing to expire.
    ASSERT_NE(Frame().Passwords().GetPassword(nullptr, false), nullptr);
    AdvanceTestClock(6 * 60 * 1000);
    QCoreApplication::postEvent(&Frame(), new QEvent(QEvent::User));
    Pump();
    EXPECT_FALSE(Frame().Passwords().HasPassword());
    // The password is gone again, but the note on show was never encrypted and stays open.
    EXPECT_EQ(EditorText(), QStringLiteral("plain\n"));
    // The clock is set outside the fixture, so it is put back by hand for whatever runs next.
    SetTestClock(std::nullopt);
}

} // namespace
