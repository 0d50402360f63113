// SPDX-License-Identifier: GPL-3.0-or-later
// What the frame keeps across runs and what it does at start: the band layout, the caret
// file, the default note; and the smaller commands.
#include "FrameFixture.h"

#include <QMenu>
#include <QMouseEvent>

#include "crypt/PasswordManager.h"
#include "search/SearchEngine.h"
#include "store/NoteFileNaming.h"
#include "ui/common/CommandIds.h"

namespace {

// Runs the window over small notes and checks what it stores, restores and shows, then steps a
// text search through an open note. Files and stored state are written before StartFrame, so that
// the window finds them when it starts. Answers for message boxes and the password prompt are
// queued before the action that asks for them. Clicking a note opens it, and clicking the root
// leaves it, which is the moment its caret position may be written.
class FrameStateTest : public FrameFixture
{
};

TEST_F(FrameStateTest, BandLayout_IsWrittenAtCloseAndAppliedAtTheNextStart)
{
    StartFrame();
    // Closing is what writes the layout, so it has to happen before the layout can be loaded and
    // altered.
    ASSERT_TRUE(CloseWindow());
    RebarBandInfo stored[2];
    ASSERT_TRUE(LoadRebarPos(stored, 2));
    EXPECT_EQ(stored[0].bandId, 105u);
    EXPECT_EQ(stored[0].style, 0x100u);
    EXPECT_EQ(stored[1].bandId, 112u);
    // These values differ from what the close wrote, so finding the flag set after the restart
    // shows that the stored layout was applied.
    stored[1].maximized = 1;
    stored[0].width = 150;
    ASSERT_TRUE(SaveRebarPos(stored, 2));
    RestartFrame();
    RebarBandInfo applied[2];
    Bars().GetBandLayout(applied);
    EXPECT_EQ(applied[1].maximized, 1u);
    EXPECT_EQ(applied[0].style, 0x100u);
}

TEST_F(FrameStateTest, KeepCaret_PlacesTheCaretAndWritesTheCaretFileOnlyWhenItMoved)
{
    // The long second line makes 120 a valid position inside the run of x, whether the first line
    // break counts as one character or two.
    std::string text = "caret\r\n" + std::string(200, 'x') + "\r\n";
    env.WriteHostFile("c.txt", text);
    ASSERT_TRUE(SaveCaretPos(env.DeviceRoot(), u"c.txt", 120));
    StartFrame([](Property& p) { p.keepCaret = 1; });
    ClickItem(Item("c"));
    EXPECT_EQ(Detail().GetCaretPos(), 120);
    EXPECT_EQ(Detail().GetInitialCaretPos(), 120);
    // The caret still stands at its initial 120, so leaving the note must not change the stored
    // position.
    ClickItem(Tree().RootItem());
    int32_t position = 0;
    ASSERT_TRUE(LoadCaretPos(env.DeviceRoot(), u"c.txt", position));
    EXPECT_EQ(position, 120);
    ClickItem(Item("c"));
    // Now 10 differs from the initial 120, so leaving the note has to store it.
    Detail().SetCaretPos(10);
    ClickItem(Tree().RootItem());
    ASSERT_TRUE(LoadCaretPos(env.DeviceRoot(), u"c.txt", position));
    EXPECT_EQ(position, 10);
}

TEST_F(FrameStateTest, WithoutKeepCaret_NoCaretFileIsWritten)
{
    env.WriteHostFile("c.txt", "caret\r\nline\r\n");
    StartFrame();
    ClickItem(Item("c"));
    EXPECT_EQ(Detail().GetCaretPos(), 0);
    // The caret is moved so that there would be something to write if the setting were on.
    Detail().SetCaretPos(4);
    ClickItem(Tree().RootItem());
    EXPECT_FALSE(env.HostExists("c.txt.tdt"));
}

TEST_F(FrameStateTest, DefaultNote_IsOpenedAtStart)
{
    env.WriteHostFile("start/first.txt", "first\r\n");
    StartFrame([](Property& p) { p.defaultNote = u"vellu://default/start/first.txt"; });
    // Tree labels lack the extension: the note first.txt is found as "start/first".
    EXPECT_EQ(Tree().currentItem(), Item("start/first"));
    EXPECT_EQ(EditorText(), QStringLiteral("first\n"));
    EXPECT_EQ(Frame().ActivePane(), 2); // opening it activates the detail pane
}

TEST_F(FrameStateTest, SelectAllWithTheTreeActive_SelectsTheDetailText)
{
    env.WriteHostFile("a.txt", "a\r\nbc\r\n");
    StartFrame();
    ClickItem(Item("a"));
    Tree().setFocus();
    Pump();
    Key(Qt::Key_A, Qt::ControlModifier);
    // The editor holds "a\nbc\n": three letters and two line breaks, each break counting as one
    // character, make 5.
    EXPECT_EQ(Editor().textCursor().selectedText().size(), 5);
}

TEST_F(FrameStateTest, ErasePassword_ForgetsItAndTellsTheUser)
{
    StartFrame();
    prompt.Answer(u"pw");
    // Asking once puts the password in memory, so that the command has something to erase.
    ASSERT_NE(Frame().Passwords().GetPassword(nullptr, false), nullptr);
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::ErasePassword);
    EXPECT_FALSE(Frame().Passwords().HasPassword());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Erase password in memory");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Erase password");
}

TEST_F(FrameStateTest, NewMemoAnsweredCancel_KeepsTheEditedNote)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    TypeIntoNote("a");
    boxes.Answer(IDCANCEL);
    Key(Qt::Key_N, Qt::ControlModifier);
    // The file's "a\r\n" shows as "a\n", and the typed text follows it; Cancel must leave both in
    // place.
    EXPECT_EQ(EditorText(), QStringLiteral("a\ntyped"));
    EXPECT_TRUE(Detail().IsModify());
}

TEST_F(FrameStateTest, AltClick_SelectsTheItemAndOpensItsMenu)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.MakeHostDir("f");
    StartFrame();
    bool sawFolderMenu = false;
    Tree().SetContextMenuRunner([&](QMenu& menu, const QPoint&) {
        // The runner stands in for showing the menu: it looks for the action named "114" and
        // returns null, so no command is chosen.
        sawFolderMenu = menu.findChild<QAction*>(QStringLiteral("114")) != nullptr;
        return nullptr;
    });
    QPoint point = Tree().visualItemRect(Item("f")).center();
    QTest::mousePress(Tree().viewport(), Qt::LeftButton, Qt::AltModifier, point);
    // Checked between press and release: the press alone has to select the item.
    EXPECT_EQ(Tree().currentItem(), Item("f"));
    QTest::mouseRelease(Tree().viewport(), Qt::LeftButton, Qt::AltModifier, point);
    EXPECT_TRUE(sawFolderMenu);
}

TEST_F(FrameStateTest, ApplicationButtonsWhileAModalBoxIsUp_AreIgnored)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    // Selecting by code, unlike a click, does not open the note, so the editor stays empty until
    // the button opens it.
    Tree().SelectItem(Item("a"));
    Tree().setFocus();
    {
        // The scope ends before the second call, so the same button is tried with and without a
        // modal box.
        ModalUiScope modal;
        Frame().OnHotKey(193);
    }
    EXPECT_EQ(EditorText(), QString());
    Frame().OnHotKey(193);
    EXPECT_EQ(EditorText(), QStringLiteral("a\n"));
}

} // namespace

namespace {

class FindInNoteTest : public FrameFixture
{
protected:
    // Hands the compiled pattern to the frame's memo manager, which takes over the engine; call it
    // before FindInNote.
    void UsePattern(std::u16string_view pattern)
    {
        auto engine = std::make_unique<SearchEngine>();
        engine->Init(false, false, nullptr);
        std::string error;
        ASSERT_TRUE(engine->Prepare(pattern, false, error)) << error;
        Frame().Memos().SetSearchEngine(std::move(engine));
    }
    // Positions count UTF-16 units in the editor's text, and the end is exclusive.
    std::pair<int, int> Selection()
    {
        QTextCursor cursor = Editor().textCursor();
        return { cursor.selectionStart(), cursor.selectionEnd() };
    }
};

TEST_F(FindInNoteTest, WalksFromMatchToMatch_OverMultibyteCharacters)
{
    // The literal is split because "abc" are hex digits and would be read as part of the \xA5
    // escape. The text starts with three characters in seven bytes and a space, so the first match
    // is at 4, not at byte 8; the second is at 9, not at byte 15.
    env.WriteHostFile("a.txt",
        "\xC3\xA4\xC3\xB6\xE2\x82\xAC abc \xE6\x97\xA5"
        "abc");
    StartFrame();
    ClickItem(Item("a"));
    UsePattern(u"abc");
    ASSERT_TRUE(Detail().FindInNote(true, true, false));
    EXPECT_EQ(Selection(), std::make_pair(4, 7));
    ASSERT_TRUE(Detail().FindInNote(false, true, false));
    EXPECT_EQ(Selection(), std::make_pair(9, 12));
    // Nothing follows position 12: the search fails without wrapping round and leaves the
    // selection alone.
    EXPECT_FALSE(Detail().FindInNote(false, true, false));
    EXPECT_EQ(Selection(), std::make_pair(9, 12));
    ASSERT_TRUE(Detail().FindInNote(false, false, false));
    EXPECT_EQ(Selection(), std::make_pair(4, 7));
}

TEST_F(FindInNoteTest, MatchesAfterLineBreaks_AreSelectedExactly)
{
    env.WriteHostFile("b.txt", "b\r\nxx abc\r\nabc\r\n");
    StartFrame();
    ClickItem(Item("b"));
    UsePattern(u"abc");
    ASSERT_TRUE(Detail().FindInNote(true, true, false));
    EXPECT_EQ(Editor().textCursor().selectedText(), QStringLiteral("abc"));
    // Each CRLF is one character in the editor, so the match at byte 6 of the file is selected
    // from 5, and the one at byte 11 from 9.
    EXPECT_EQ(Selection(), std::make_pair(5, 8));
    ASSERT_TRUE(Detail().FindInNote(false, true, false));
    EXPECT_EQ(Selection(), std::make_pair(9, 12));
}

} // namespace
