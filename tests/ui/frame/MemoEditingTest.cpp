// SPDX-License-Identifier: GPL-3.0-or-later
// Creating, editing and saving notes through the real window.
#include "FrameFixture.h"

#include <QInputMethodEvent>
#include <QTextCursor>

#include "messages/MessageIds.h"
#include "platform/FileSystem.h"
#include "support/PrintRow.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"

namespace {

// Takes notes through their whole life in the real window: created, typed into, saved, renamed by
// headline, closed or reloaded, and opened read-only. Tests write host files, start the frame,
// send input and then compare three things: the editor's text, the modify flag and the bytes on
// disk. Text has LF line ends in the editor and CRLF in the file. Message box answers are queued
// before the action that asks, and the recorded calls show which questions came up and in what
// order.
class MemoEditingTest : public FrameFixture
{
};

TEST_F(MemoEditingTest, NewNoteTypedInEmptyPane_IsSavedIntoSelectedFolderUnderItsHeadline)
{
    env.WriteHostFile("x/b.txt", "b\r\n");
    StartFrame();
    // The selection is a note, not a folder, so the new note has to go into the folder that holds
    // it.
    ClickItem(Item("x/b"));
    Frame().OnCommand(cmd::NewMemo);
    Pump();
    EXPECT_EQ(Frame().ActivePane(), 2);
    // Status part 2 says that the note is new and part 3 that it has unsaved changes; a save
    // clears both.
    EXPECT_EQ(Bars().Status()->PartText(2), QStringLiteral("New"));
    Type(QStringLiteral("Shopping list"));
    Key(Qt::Key_Return);
    Type(QStringLiteral("milk"));
    EXPECT_EQ(Bars().Status()->PartText(3), QStringLiteral("Update"));
    EXPECT_TRUE(Bars().IsMenuEnabled(cmd::Save));
    Key(Qt::Key_S, Qt::ControlModifier);
    // The first line gives the file its name, and the line break typed as Return is written as
    // CRLF. No line end is added after "milk".
    EXPECT_EQ(env.ReadHostFile("x/Shopping list.txt"), "Shopping list\r\nmilk");
    EXPECT_EQ(Bars().Status()->PartText(3), QString());
    EXPECT_EQ(Bars().Status()->PartText(2), QString());
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::Save));
    ASSERT_NE(Item("x/Shopping list"), nullptr);
    // The tree must show the new file at once and select it.
    EXPECT_EQ(Tree().currentItem(), Item("x/Shopping list"));
}

TEST_F(MemoEditingTest, HeadlineChange_RenamesTheFile)
{
    env.WriteHostFile("old title.txt", "old title\r\nbody\r\n");
    StartFrame();
    ClickItem(Item("old title"));
    EXPECT_EQ(EditorText(), QStringLiteral("old title\nbody\n"));
    // Typing over the selection replaces the old headline and body in one go.
    Detail().SelectAll();
    Type(QStringLiteral("new title"));
    Key(Qt::Key_Return);
    Type(QStringLiteral("body"));
    Frame().OnCommand(cmd::Save);
    Pump();
    // The save moves the note to its new name, so the old file must be gone and not left as a
    // second copy.
    EXPECT_FALSE(env.HostExists("old title.txt"));
    EXPECT_EQ(env.ReadHostFile("new title.txt"), "new title\r\nbody");
    EXPECT_EQ(Item("old title"), nullptr);
    EXPECT_NE(Item("new title"), nullptr);
}

struct SaveQuestionRow
{
    const char* name;
    int answer;
    // The exact bytes expected in a.txt after the answer.
    const char* fileAfter;
    // Tells whether the click on the other note goes through; only Cancel holds it back.
    bool selectionMoves;
};
VELLU_PRINTABLE_ROW(SaveQuestionRow)

class SaveQuestionTest : public FrameFixture, public ::testing::WithParamInterface<SaveQuestionRow>
{
};

TEST_P(SaveQuestionTest, SelectionChange_AsksAndFollowsTheAnswer)
{
    const SaveQuestionRow& row = GetParam();
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("b.txt", "b\r\n");
    StartFrame();
    ClickItem(Item("a"));
    Editor().setFocus();
    Pump();
    // The end lies after the final line break, so the typed text starts a second line.
    Editor().moveCursor(QTextCursor::End);
    Type(QStringLiteral("more"));
    boxes.Answer(row.answer);
    ClickItem(Item("b"));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Memo has been modified. Save changes?");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Confirm");
    // Read after the click, so a save that the answer triggers must be finished before the
    // selection moves on.
    EXPECT_EQ(env.ReadHostFile("a.txt"), row.fileAfter);
    EXPECT_EQ(Tree().currentItem() == Item("b"), row.selectionMoves);
    if (row.selectionMoves) {
        EXPECT_EQ(EditorText(), QStringLiteral("b\n"));
    } else {
        // After Cancel the old note is still open with the typed text in it, and nothing is lost.
        EXPECT_EQ(EditorText(), QStringLiteral("a\nmore"));
    }
}

// Yes writes and moves on, No drops the edit and moves on, Cancel leaves both the file and the
// selection as they were.
const SaveQuestionRow kSaveQuestionRows[] = {
    { "Yes", IDYES, "a\r\nmore", true },
    { "No", IDNO, "a\r\n", true },
    { "Cancel", IDCANCEL, "a\r\n", false },
};

INSTANTIATE_TEST_SUITE_P(Answers, SaveQuestionTest, ::testing::ValuesIn(kSaveQuestionRows),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// With a code page that cannot hold some typed characters, a save says which before it
// writes "?" for them: No goes back to the note with nothing written, Yes saves.
TEST_F(MemoEditingTest, CharactersTheCodePageCannotHold_SaveSaysWhichAndCanGoBack)
{
    // The code page is set before the frame starts, so the note is opened under it.
    env.SetCodePage("CP1252");
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    ClickItem(Item("a"));
    Editor().setFocus();
    Editor().moveCursor(QTextCursor::End);
    // Typed through an input method, as such characters are.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("caf\u00E9 \u65E5\u672C"));
    QApplication::sendEvent(&Editor(), &typed);
    Pump();
    ASSERT_TRUE(Detail().IsModify());
    std::u16string question
        = FromQString(FormatMessageText(kMsgCodePageLoses, QStringLiteral("\u65E5 \u672C")));

    boxes.Answer(IDNO);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, question);
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\n");
    EXPECT_TRUE(Detail().IsModify());
    EXPECT_EQ(EditorText(), QStringLiteral("a\ncaf\u00E9 \u65E5\u672C"));

    // Closing asks to save, then the same: No keeps the window and the text.
    boxes.Answer(IDYES);
    boxes.Answer(IDNO);
    // The refusal at the second question has to stop the close, even though the first answer was
    // Yes.
    EXPECT_FALSE(CloseWindow());
    ASSERT_EQ(boxes.Calls().size(), 3u);
    // Call 0 came from Ctrl+S and call 1 was the save question, so call 2 is the one about the
    // code page.
    EXPECT_EQ(boxes.Calls()[2].text, question);
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\n");
    EXPECT_TRUE(Detail().IsModify());

    boxes.Answer(IDYES);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.Calls().size(), 4u);
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\ncaf\xE9 ??");
    EXPECT_FALSE(Detail().IsModify());
}

TEST_F(MemoEditingTest, CloseWithCancel_KeepsTheWindowAndWritesNothing)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    TypeIntoNote("a");
    boxes.Answer(IDCANCEL);
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_FALSE(Frame().HasQuit());
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\n");
    // The note stays modified, so the next close will ask again.
    EXPECT_TRUE(Detail().IsModify());
}

TEST_F(MemoEditingTest, CloseWithYes_SavesAndQuitsWithCodeZero)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    TypeIntoNote("a");
    boxes.Answer(IDYES);
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(Frame().HasQuit());
    // Quitting after a save is a normal end, so the exit code is 0.
    EXPECT_EQ(Frame().QuitCode(), 0);
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\ntyped");
}

TEST_F(MemoEditingTest, ShiftEscape_ReloadsTheNoteFromItsFileWithoutAsking)
{
    env.WriteHostFile("a.txt", "a\r\nkept\r\n");
    StartFrame();
    ClickItem(Item("a"));
    Editor().setFocus();
    Pump();
    Editor().moveCursor(QTextCursor::End);
    Type(QStringLiteral("dropped"));
    // Shift+Escape gives up the edit: the text comes back from the file, the modify flag is
    // cleared and the tree becomes active.
    Key(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(EditorText(), QStringLiteral("a\nkept\n"));
    EXPECT_FALSE(Detail().IsModify());
    EXPECT_EQ(Frame().ActivePane(), 1);
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\nkept\r\n");
}

TEST_F(MemoEditingTest, DisableSaveDialog_SavesWithoutAQuestion)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame([](Property& p) { p.disableSaveDlg = 1; });
    TypeIntoNote("a", QStringLiteral("x"));
    // Escape leaves the note, which would normally raise the save question; with the setting on,
    // the text is written straight away.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a\r\nx");
}

TEST_F(MemoEditingTest, ReadOnlyFile_OpensReadOnlyAndFiltersInput)
{
    env.WriteHostFile("locked.txt", "locked\r\nline\r\n");
    // The attribute is set before the note is opened, because opening is when the note becomes
    // read-only.
    ASSERT_TRUE(SetFileAttributes(env.DeviceRoot() + u"\\locked.txt", FILE_ATTRIBUTE_READONLY));
    StartFrame();
    ClickItem(Item("locked"));
    EXPECT_TRUE(Detail().IsReadOnly());
    EXPECT_EQ(Bars().Status()->PartText(1), QStringLiteral("View"));
    Editor().setFocus();
    Pump();
    // Typing, Delete, cut and paste are tried in turn; one comparison afterwards covers them
    // together.
    Type(QStringLiteral("abc"));
    Key(Qt::Key_Delete);
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("locked\nline\n"));
    EXPECT_FALSE(Detail().IsModify());
    // The date command is not held back by the read-only state. The test compares for inequality
    // because the inserted date varies, and Ctrl+Z must still take it out again.
    Frame().OnCommand(cmd::InsertDate1);
    EXPECT_NE(EditorText(), QStringLiteral("locked\nline\n"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("locked\nline\n"));
    // A read-only note is never written.
    Frame().OnCommand(cmd::InsertDate1);
    // The text differs from the file at this point, so unchanged bytes show that the save was
    // refused.
    Frame().OnCommand(cmd::Save);
    EXPECT_EQ(env.ReadHostFile("locked.txt"), "locked\r\nline\r\n");
}

TEST_F(MemoEditingTest, OpenReadOnlySetting_OpensEveryNoteReadOnly_CtrlBToggles)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame([](Property& p) { p.openReadOnly = 1; });
    ClickItem(Item("a"));
    EXPECT_TRUE(Detail().IsReadOnly());
    Editor().setFocus();
    Pump();
    // Ctrl+B lifts the read-only state for the open note, and the "View" mark leaves the status
    // bar.
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(Detail().IsReadOnly());
    EXPECT_EQ(Bars().Status()->PartText(1), QString());
    Editor().moveCursor(QTextCursor::End);
    Type(QStringLiteral("z"));
    EXPECT_EQ(EditorText(), QStringLiteral("a\nz"));
}

TEST_F(MemoEditingTest, SwitchWrapTwice_KeepsTextAndModifyFlag)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    TypeIntoNote("a", QStringLiteral("q"));
    Frame().OnCommand(cmd::WrapText);
    // There are two editors, one that wraps and one that does not; the command changes which is
    // active, so the text and the modify flag have to be carried across.
    EXPECT_EQ(Detail().ActiveEditor(), Detail().NoWrapEditor());
    EXPECT_FALSE(Bars().IsMenuChecked(cmd::WrapText));
    EXPECT_TRUE(Detail().IsModify());
    Frame().OnCommand(cmd::WrapText);
    EXPECT_EQ(Detail().ActiveEditor(), Detail().WrapEditor());
    EXPECT_EQ(EditorText(), QStringLiteral("a\nq"));
    EXPECT_TRUE(Detail().IsModify());
    // The caret is not carried over: after the switches it stands at the start of the text.
    EXPECT_EQ(Detail().GetCaretPos(), 0);
}

// A Latin-1 note under UTF-8: a save would turn its bytes into U+FFFD, so it opens
// read-only and says why; edits made after unlocking it go to a new note, and the file
// keeps every byte and its name.
TEST_F(MemoEditingTest, UndecodableNote_OpensReadOnlyAndKeepsItsBytes)
{
    // E9 and EF each announce a longer sequence in UTF-8, but ordinary characters follow them, so
    // neither can be decoded.
    const std::string latin1 = "caf\xe9 menu\r\nna\xefve\r\n";
    env.WriteHostFile("Menu.txt", latin1);
    StartFrame();
    boxes.Answer(IDOK);
    ClickItem(Item("Menu"));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // Searches for a part of the message, which leaves its remaining wording free.
    EXPECT_NE(boxes.Calls()[0].text.find(u"\u201CMenu.txt\u201D holds bytes that are not text"),
        std::u16string::npos);
    EXPECT_TRUE(Detail().IsReadOnly());
    Editor().setFocus();
    Pump();
    // Unlocking allows typing but does not make the original file a valid target for the save.
    Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_FALSE(Detail().IsReadOnly());
    Editor().moveCursor(QTextCursor::End);
    Type(QStringLiteral("more"));
    Frame().OnCommand(cmd::Save);
    Pump();
    EXPECT_EQ(env.ReadHostFile("Menu.txt"), latin1);
    std::vector<std::string> names = env.ListHost();
    ASSERT_EQ(names.size(), 2u);
    // The new name is taken from the old file with a number added, not from the headline. Index 0
    // relies on a sorted listing, where "(" comes before ".".
    EXPECT_EQ(names[0], "Menu(1).txt");
    // Each undecodable byte was loaded as U+FFFD, which is EF BF BD in UTF-8; this is the loss the
    // original file is kept from.
    EXPECT_EQ(env.ReadHostFile("Menu(1).txt"), "caf\xef\xbf\xbd menu\r\nna\xef\xbf\xbdve\r\nmore");
}

} // namespace
