// SPDX-License-Identifier: GPL-3.0-or-later
// Drag and drop in the tree, as a person does it: a note or folder dropped on a folder
// moves there (copied with Ctrl) with paste's checks and messages, note files dropped from
// a file manager are copied in, and holding the button over the tree loads nothing.
#include "FrameFixture.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>
#include <QUrl>

#include "messages/MessageManager.h"

namespace {

// The tests play both ends of a drag without a real pointer. Drop sends enter, move and then drop
// or leave events to the tree's viewport, DropItem does so with the data the tree makes for one of
// its own items, and OutsideFile supplies files for a foreign drag. MouseAt sends plain button and
// move events for the part before a drag exists. Results are read from the disk, the tree, the
// editor and the recorded message boxes, and m_lastAction keeps the action the tree chose.
class TreeDragDropTest : public FrameFixture
{
protected:
    // Offers `mime` over `target` and drops it there when the tree accepts it; returns
    // whether the tree accepted the drag over the target.
    bool Drop(
        QMimeData& mime, QTreeWidgetItem* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The events carry viewport coordinates, so the target is scrolled into view first to give
        // its rectangle a centre that lies inside the viewport.
        Tree().scrollToItem(target);
        QPoint at = Tree().visualItemRect(target).center();
        Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;
        QWidget* viewport = Tree().viewport();
        QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        // The move event decides, since it is the one that asks about this position. A refused
        // drag ends with a leave event and no drop, as it would for a person, and m_lastAction
        // keeps its earlier value.
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            return false;
        }
        // Read from the move event, so it is the action offered to the person while hovering,
        // before the drop is carried out.
        m_lastAction = move.dropAction();
        QDropEvent drop(at, offered, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &drop);
        Pump();
        return true;
    }

    // The mime data is owned here and must outlive Drop; that holds because sendEvent delivers
    // each event before it returns.
    bool DropItem(QTreeWidgetItem* source, QTreeWidgetItem* target,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        std::unique_ptr<QMimeData> mime = Tree().DragData(source);
        return Drop(*mime, target, modifiers);
    }

    // Files of a file manager's folder outside the root.
    QUrl OutsideFile(const std::string& name, std::string_view bytes)
    {
        // mkpath also succeeds when the folder exists, so several calls in one test share it.
        std::string dir = env.HostDir() + "/outside";
        QDir().mkpath(QString::fromStdString(dir));
        QFile file(QString::fromStdString(dir + "/" + name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        // The QFile closes on return, which flushes the bytes to disk before the tree is asked to
        // copy them.
        return QUrl::fromLocalFile(file.fileName());
    }

    // Qt reports a move with no causing button and only the held ones in `buttons`, while a
    // release names the left button and lists what is still down. Callers therefore pass
    // LeftButton for a press or a dragging move and NoButton for the release.
    void MouseAt(QEvent::Type type, QTreeWidgetItem* item, Qt::MouseButtons buttons)
    {
        QPoint at = Tree().visualItemRect(item).center();
        QMouseEvent event(type, at, Tree().viewport()->mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(Tree().viewport(), &event);
        Pump();
    }

    Qt::DropAction m_lastAction = Qt::IgnoreAction;
};

TEST_F(TreeDragDropTest, NoteOntoAFolder_MovesIt)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("x/b.txt", "b\r\n");
    StartFrame();
    // Item finds a row by its path without the extension, so "a" is a.txt and "x" the folder.
    ASSERT_TRUE(DropItem(Item("a"), Item("x")));
    EXPECT_EQ(m_lastAction, Qt::MoveAction);
    EXPECT_FALSE(env.HostExists("a.txt"));
    EXPECT_EQ(env.ReadHostFile("x/a.txt"), "a\r\n");
    EXPECT_EQ(Item("a"), nullptr);
    EXPECT_NE(Item("x/a"), nullptr);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(TreeDragDropTest, WithCtrl_CopiesAndKeepsTheOriginal)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.MakeHostDir("x");
    StartFrame();
    // Both actions are offered in each drop, so only the modifier makes this a copy.
    ASSERT_TRUE(DropItem(Item("a"), Item("x"), Qt::ControlModifier));
    EXPECT_EQ(m_lastAction, Qt::CopyAction);
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\n");
    EXPECT_EQ(env.ReadHostFile("x/a.txt"), "a\r\n");
    EXPECT_NE(Item("a"), nullptr);
    EXPECT_NE(Item("x/a"), nullptr);
}

TEST_F(TreeDragDropTest, FolderOntoAnotherFolder_MovesItWithItsNotes)
{
    env.WriteHostFile("src/n.txt", "n\r\n");
    env.MakeHostDir("dst");
    StartFrame();
    ASSERT_TRUE(DropItem(Item("src"), Item("dst")));
    EXPECT_FALSE(env.HostExists("src"));
    EXPECT_EQ(env.ReadHostFile("dst/src/n.txt"), "n\r\n");
    EXPECT_NE(Item("dst/src/n"), nullptr);
}

// Dropping while the open note has edits asks first; Cancel stops the drop: nothing moves,
// the edits stay, no error box, and the open note stays the selection.
class CancelledDropTest : public TreeDragDropTest, public ::testing::WithParamInterface<const char*>
{
};

// Runs once with the folder "f", which does not hold the open note, and once with "a", the open
// note itself. The question must come up in both cases.
TEST_P(CancelledDropTest, CancelledSaveQuestion_ChangesNothing)
{
    QString source = QString::fromUtf8(GetParam());
    env.WriteHostFile("f/x.txt", "x\r\n");
    env.WriteHostFile("a.txt", "a\r\n");
    env.MakeHostDir("dest");
    StartFrame();
    ClickItem(Item("a"));
    ASSERT_EQ(EditorText(), QStringLiteral("a\n"));
    Editor().setFocus();
    Type(QStringLiteral("typed "));
    boxes.Answer(IDCANCEL); // "Memo has been modified. Save changes?"
    // The drop still counts as accepted: the tree agreed while the drag was over the folder, and
    // the question comes only once the drop is handled.
    ASSERT_TRUE(DropItem(Item(source), Item("dest")));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Memo has been modified. Save changes?");
    EXPECT_EQ(env.ListHost("dest"), std::vector<std::string> {});
    EXPECT_EQ(env.ReadHostFile("f/x.txt"), "x\r\n");
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\n");
    EXPECT_TRUE(Detail().IsModify());
    // The caret was at the start of the note, so the typed words stand before its text; the file
    // on disk still has the old text.
    EXPECT_EQ(EditorText(), QStringLiteral("typed a\n"));
    EXPECT_EQ(Tree().currentItem(), Item("a"));
}

// The names follow the order of the values: index 0 is "f" and index 1 is "a". A value added or
// moved needs this function changed too, as test names must be unique.
INSTANTIATE_TEST_SUITE_P(Sources, CancelledDropTest, ::testing::Values("f", "a"),
    [](const auto& row) { return std::string(row.index == 0 ? "Folder" : "TheOpenNote"); });

// The open note with edits dropped on another folder: after "Save changes? Yes" the saved
// note lands in the folder it was dropped on, whether the save renamed it or not.
struct SavedDropRow
{
    const char* name;
    bool atStart; // typed into the headline, so the save takes a new name
    const char* file;
    const char* bytes;
};

class SavedDropTest : public TreeDragDropTest, public ::testing::WithParamInterface<SavedDropRow>
{
};

TEST_P(SavedDropTest, SavedNote_LandsInTheFolderItWasDroppedOn)
{
    const SavedDropRow& row = GetParam();
    env.WriteHostFile("a.txt", "a\r\n");
    env.MakeHostDir("dest");
    StartFrame();
    ClickItem(Item("a"));
    ASSERT_EQ(EditorText(), QStringLiteral("a\n"));
    Editor().setFocus();
    QTextCursor cursor = Editor().textCursor();
    cursor.movePosition(row.atStart ? QTextCursor::Start : QTextCursor::End);
    Editor().setTextCursor(cursor);
    Type(QStringLiteral("typed "));
    boxes.Answer(IDYES); // "Memo has been modified. Save changes?"
    ASSERT_TRUE(DropItem(Item("a"), Item("dest")));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(env.ListHost("dest"), std::vector<std::string> { row.file });
    EXPECT_EQ(env.ReadHostFile(std::string("dest/") + row.file), row.bytes);
    EXPECT_EQ(env.ListHost(""), std::vector<std::string> { "dest" });
}

INSTANTIATE_TEST_SUITE_P(Edits, SavedDropTest,
    ::testing::Values(SavedDropRow { "NewHeadline", true, "typed a.txt", "typed a\r\n" },
        SavedDropRow { "SameHeadline", false, "a.txt", "a\r\ntyped " }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TreeDragDropTest, FolderOntoItselfOrItsSubfolder_IsRefusedAsPasteRefusesIt)
{
    env.WriteHostFile("x/sub/n.txt", "n\r\n");
    StartFrame();
    // Unlike a note as target, these folders accept the drag; the refusal comes as a message after
    // the drop. Each round queues one OK, and back() reads the latest box because the list keeps
    // those of earlier rounds.
    for (const char* target : { "x/sub", "x" }) {
        SCOPED_TRACE(target);
        boxes.Answer(IDOK);
        ASSERT_TRUE(DropItem(Item("x"), Item(QString::fromLatin1(target))));
        ASSERT_FALSE(boxes.Calls().empty());
        EXPECT_EQ(boxes.Calls().back().text, MessageManager::Instance().GetView(113));
        EXPECT_EQ(env.ReadHostFile("x/sub/n.txt"), "n\r\n");
        EXPECT_NE(Item("x/sub/n"), nullptr);
    }
}

TEST_F(TreeDragDropTest, NoteOntoTheFolderItIsIn_ChangesNothing)
{
    env.WriteHostFile("x/a.txt", "a\r\n");
    StartFrame();
    // The drop is accepted but has no effect: no second copy under another name and no message.
    ASSERT_TRUE(DropItem(Item("x/a"), Item("x")));
    EXPECT_EQ(env.ListHost("x"), std::vector<std::string> { "a.txt" });
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(TreeDragDropTest, OntoANoteOrTheSearchResults_IsNotAccepted)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("b.txt", "b\r\n");
    StartFrame();
    EXPECT_FALSE(DropItem(Item("a"), Item("b")));
    // The refusal is decided while hovering, so no drop event is sent at all.
    EXPECT_FALSE(DropItem(Item("a"), Tree().VirtualRootItem()));
    EXPECT_TRUE(env.HostExists("a.txt"));
}

TEST_F(TreeDragDropTest, FilesFromAFileManager_AreCopiedInWithoutOverwriting)
{
    env.WriteHostFile("x/b.txt", "mine\r\n");
    StartFrame();
    QMimeData mime;
    // One file for each case: a plain note, an encrypted one copied byte for byte, a type that is
    // no note, and a name already taken in x. One usable file is enough for the whole drag to be
    // accepted.
    mime.setUrls({ OutsideFile("n.txt", "new\r\n"), OutsideFile("e.chi", "cipher"),
        OutsideFile("picture.png", "png"), OutsideFile("b.txt", "theirs\r\n") });
    boxes.Answer(IDOK);
    ASSERT_TRUE(Drop(mime, Item("x")));
    EXPECT_EQ(m_lastAction, Qt::CopyAction);
    EXPECT_EQ(env.ReadHostFile("x/n.txt"), "new\r\n");
    EXPECT_EQ(env.ReadHostFile("x/e.chi"), "cipher");
    EXPECT_FALSE(env.HostExists("x/picture.png"));
    EXPECT_EQ(env.ReadHostFile("x/b.txt"), "mine\r\n");
    // A single box names the file that was not copied; the picture is left out without a message.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_NE(boxes.Calls()[0].text.find(u"b.txt"), std::u16string::npos);
    EXPECT_NE(Item("x/n"), nullptr);
    // The originals stay where they were.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(env.HostDir() + "/outside/n.txt")));
}

TEST_F(TreeDragDropTest, FilesThatAreNoNotes_AreNotAccepted)
{
    env.MakeHostDir("x");
    StartFrame();
    QMimeData mime;
    mime.setUrls({ OutsideFile("picture.png", "png") });
    // With no note among the files the drag is refused over the folder, in contrast to the mixed
    // list above.
    EXPECT_FALSE(Drop(mime, Item("x")));
    EXPECT_TRUE(env.ListHost("x").empty());
}

TEST_F(TreeDragDropTest, HoldingTheButtonOverTheTree_LoadsNoNoteItPasses)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("b.txt", "b\r\n");
    env.WriteHostFile("c.txt", "c\r\n");
    StartFrame();
    QStringList dragged;
    // The runner notes which item each drag carries and returns at once, whereas QDrag::exec would
    // wait in its own event loop for the drop.
    Tree().SetDragRunner([&dragged](QDrag& drag) {
        dragged.append(QString::fromUtf8(
            drag.mimeData()->data(QString::fromLatin1(MemoSelectView::kItemMimeType))));
    });
    ClickItem(Item("a"));
    ASSERT_EQ(EditorText(), QStringLiteral("a\n"));

    // From a note: the held button starts a drag of that note, and nothing else is chosen.
    MouseAt(QEvent::MouseButtonPress, Item("a"), Qt::LeftButton);
    MouseAt(QEvent::MouseMove, Item("b"), Qt::LeftButton);
    MouseAt(QEvent::MouseMove, Item("c"), Qt::LeftButton);
    MouseAt(QEvent::MouseButtonRelease, Item("c"), Qt::NoButton);
    // Exactly one entry although the pointer moved twice: the drag starts once, and it carries the
    // pressed note rather than b or c under the pointer.
    EXPECT_EQ(dragged, QStringList { QStringLiteral("vellu://default/a.txt") });
    EXPECT_EQ(Tree().currentItem(), Item("a"));
    EXPECT_EQ(EditorText(), QStringLiteral("a\n"));

    // From the root, which does not move: passing over the notes chooses none of them.
    MouseAt(QEvent::MouseButtonPress, Tree().RootItem(), Qt::LeftButton);
    MouseAt(QEvent::MouseMove, Item("b"), Qt::LeftButton);
    MouseAt(QEvent::MouseMove, Item("c"), Qt::LeftButton);
    EXPECT_EQ(Tree().currentItem(), Tree().RootItem());
    // Still the one drag from the first part, so pressing on the root started none.
    EXPECT_EQ(dragged.size(), 1);
    // Choosing the root leaves the last opened note in the editor, so its text would change only
    // if b or c had been loaded on the way.
    EXPECT_EQ(EditorText(), QStringLiteral("a\n"));
}

} // namespace
