// SPDX-License-Identifier: GPL-3.0-or-later
// Find, Find Next / Prev in the note and through the tree, on the real window.
#include "SearchUiFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "crypt/CryptManager.h"
#include "messages/MessageIds.h"
#include "search/SearchEngine.h"
#include "support/PrintRow.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/crypt/PasswordDialog.h"

namespace {

using Range = std::pair<int, int>;

// Each test writes its notes first, then starts the window, and queues the dialog input and box
// answers before the command that needs them, because the command returns only after its dialogs
// are done.
class FindCommandsTest : public SearchUiFixture
{
protected:
    void OpenInDetail(const QString& path)
    {
        // The order matters: selecting works in the tree, and Find then has to start from the
        // note's pane to search in the note alone.
        SelectInTree(path);
        ActivateDetail();
    }
    static bool EndsWith(const std::u16string& text, std::u16string_view tail)
    {
        // The length is compared first: for a text shorter than the tail the subtraction would
        // wrap round and compare would throw.
        return text.size() >= tail.size()
            && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
    void ExpectOneBox(std::u16string_view text)
    {
        // Guards the access to the first call below. It leaves only this helper, so the calling
        // test goes on after a failure.
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, text);
        EXPECT_EQ(boxes.Calls()[0].caption, u"Vellu");
    }
};

TEST_F(FindCommandsTest, FindInNote_WalksMatches_NotFoundKeepsSelection_PrevGoesBack)
{
    // The two matches lie at 0 to 3 and 4 to 7; the ranges below are the start and end of the
    // selection.
    env.WriteHostFile("a.txt", "abc abc");
    StartSearchFrame();
    OpenInDetail("a");
    ScriptSearch("abc");
    Frame().OnCommand(cmd::Find);
    EXPECT_EQ(Selection(), (Range { 0, 3 }));
    EXPECT_TRUE(Bars().IsButtonEnabled(cmd::FindForward));
    EXPECT_TRUE(Bars().IsButtonEnabled(cmd::FindBackward));
    Frame().OnCommand(cmd::FindForward);
    EXPECT_EQ(Selection(), (Range { 4, 7 }));
    // Queued before the command, since the box comes up while the command runs.
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::FindForward);
    ExpectOneBox(u"String not found");
    // The mask keeps the icon bits of the style, so the check does not depend on the buttons.
    EXPECT_EQ(boxes.Calls()[0].style & 0xF0, MB_ICONINFORMATION);
    EXPECT_EQ(Selection(), (Range { 4, 7 }));
    // Going back from the kept selection 4 to 7 finds 0 to 3, so the failed search has not moved
    // the starting point either.
    Frame().OnCommand(cmd::FindBackward);
    EXPECT_EQ(Selection(), (Range { 0, 3 }));
}

// Typing a character or tapping in the editor moves the caret past every match; the next
// Find Next must start again at the top instead of reporting "String not found".
struct RestartCase
{
    const char* name;
    bool tap; // a tap at the end of the line instead of a typed character
};
VELLU_PRINTABLE_ROW(RestartCase)

class RestartTest : public FindCommandsTest, public ::testing::WithParamInterface<RestartCase>
{
};

TEST_P(RestartTest, FindNextAfterUserInput_StartsAgainAtTheTop)
{
    env.WriteHostFile("a.txt", "abc abc");
    StartSearchFrame();
    OpenInDetail("a");
    ScriptSearch("abc");
    Frame().OnCommand(cmd::Find);
    Frame().OnCommand(cmd::FindForward);
    // The last match has to be the current one, or the search after the input could find something
    // without starting again.
    ASSERT_EQ(Selection(), (Range { 4, 7 }));
    if (GetParam().tap) {
        QRect line = Editor().cursorRect(Editor().textCursor());
        // Four pixels inside the right edge and level with the line, the tap lands beyond the
        // short text, which puts the caret at the line's end.
        QTest::mouseClick(Editor().viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(Editor().viewport()->width() - 4, line.center().y()));
        Pump();
        // Equal ends mean a bare caret: it stands at 7, behind the last match, with nothing
        // selected.
        ASSERT_EQ(Selection(), (Range { 7, 7 }));
    } else {
        // The caret is moved first because the match is still selected, and the typed character
        // would replace it. The result is "abc abcx", with both matches intact.
        Editor().moveCursor(QTextCursor::End);
        QTest::keyClicks(&Editor(), QStringLiteral("x"));
        Pump();
        ASSERT_EQ(EditorText(), QStringLiteral("abc abcx"));
    }
    // From the caret at the end nothing would be found.
    Frame().OnCommand(cmd::FindForward);
    EXPECT_EQ(Selection(), (Range { 0, 3 }));
    // Starting again is silent: no box may tell that the end was reached.
    EXPECT_TRUE(boxes.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartTest,
    ::testing::Values(RestartCase { "Typing", false }, RestartCase { "Tapping", true }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FindCommandsTest, MatchFarDownInTheNote_IsScrolledIntoView)
{
    std::string text = "head\r\n";
    // Enough lines to push the match well below the visible part of the editor.
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    text += "needle\r\n";
    env.WriteHostFile("a.txt", text);
    StartSearchFrame();
    OpenInDetail("a");
    // The editor must start at the top, otherwise a scroll value above zero after the search would
    // prove nothing.
    ASSERT_EQ(Editor().verticalScrollBar()->value(), 0);
    ScriptSearch("needle");
    Frame().OnCommand(cmd::Find);
    ASSERT_EQ(SelectedText(), QStringLiteral("needle"));
    EXPECT_GT(Editor().verticalScrollBar()->value(), 0);
    // A changed scroll value alone could still leave the match out of sight, so the caret's own
    // position is checked against the visible area.
    EXPECT_TRUE(Editor().viewport()->rect().contains(Editor().cursorRect().center()));
}

TEST_F(FindCommandsTest, MultibyteCharactersBeforeMatch_SelectExactlyTheMatch)
{
    // The four characters before the first match take 2 + 2 + 3 + 1 = 8 bytes in UTF-8 but only 4
    // positions in the editor, so a byte offset would select the wrong text. The literal is split
    // because "abc" would otherwise be read as more digits of the hex escape before it.
    env.WriteHostFile("a.txt",
        "\xC3\xA4\xC3\xB6\xE2\x82\xAC abc \xE6\x97\xA5"
        "abc");
    StartSearchFrame();
    OpenInDetail("a");
    ScriptSearch("abc");
    Frame().OnCommand(cmd::Find);
    EXPECT_EQ(Selection(), (Range { 4, 7 }));
    EXPECT_EQ(SelectedText(), QStringLiteral("abc"));
    Frame().OnCommand(cmd::FindForward);
    // The first match ends at 7; a space and one three-byte character follow, which are two
    // positions, so the second begins at 9.
    EXPECT_EQ(Selection(), (Range { 9, 12 }));
    EXPECT_EQ(SelectedText(), QStringLiteral("abc"));
}

TEST_F(FindCommandsTest, FindNextBeforeAnyFind_OpensTheSearchDialog)
{
    env.WriteHostFile("a.txt", "abc");
    StartSearchFrame();
    OpenInDetail("a");
    // Cancelling is enough here: the step only has to show that the command asked for a pattern.
    script.Then(QStringLiteral("126"), [](QWidget& dialog) { ClickButton(dialog, IDCANCEL); });
    Frame().OnCommand(cmd::FindForward);
    EXPECT_EQ(script.Done(), 1);
    // A cancelled dialog leaves no engine behind, so a later Find Next has nothing to go on with.
    EXPECT_EQ(Frame().Memos().GetSearchEngine(), nullptr);
}

TEST_F(FindCommandsTest, PatternThatDoesNotCompile_ShowsEngineTextAndKeepsOldEngine)
{
    env.WriteHostFile("a.txt", "abc abc");
    StartSearchFrame();
    OpenInDetail("a");
    ScriptSearch("abc");
    Frame().OnCommand(cmd::Find);
    // Kept to compare the address later: the same object must still be in place after the failed
    // pattern.
    SearchEngine* old = Frame().Memos().GetSearchEngine();
    ASSERT_NE(old, nullptr);
    boxes.Answer(IDOK);
    // The group is never closed, so the pattern cannot be compiled.
    ScriptSearch("a(b");
    Frame().OnCommand(cmd::Find);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_FALSE(boxes.Calls()[0].text.empty());
    // The box has to carry the reason for the bad pattern, not the message of a search that ran
    // without a match.
    EXPECT_NE(boxes.Calls()[0].text, u"String not found");
    EXPECT_EQ(boxes.Calls()[0].style & 0xF0, MB_ICONWARNING);
    EXPECT_EQ(Frame().Memos().GetSearchEngine(), old);
    Frame().OnCommand(cmd::FindForward);
    // The old engine is still usable and goes on from the selection at 0 to 3, which the failed
    // attempt left alone.
    EXPECT_EQ(Selection(), (Range { 4, 7 }));
}

TEST_F(FindCommandsTest, SearchDialogOutsideTreeMode_GreysTreeOptionsAndChecksDown)
{
    env.WriteHostFile("a.txt", "abc");
    StartSearchFrame();
    OpenInDetail("a");
    bool checked = false;
    script.Then(QStringLiteral("126"), [&checked](QWidget& dialog) {
        // These controls matter only for a walk through the tree: encrypted notes, file names and
        // the direction. Case sensitivity, 1023, applies to a single note too and stays enabled.
        for (int id : { 1024, 1026, 1029, 1030 })
            EXPECT_FALSE(FindControl<QWidget>(&dialog, id)->isEnabled()) << id;
        EXPECT_TRUE(FindControl<QWidget>(&dialog, 1023)->isEnabled());
        EXPECT_TRUE(FindControl<QRadioButton>(&dialog, 1030)->isChecked());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Search"));
        EXPECT_EQ(FindControl<QWidget>(&dialog, 1024)->property("text").toString(),
            QStringLiteral("Include encrypted memo"));
        checked = true;
        ClickButton(dialog, IDCANCEL);
    });
    Frame().OnCommand(cmd::Find);
    // The expectations above sit inside the step, so this shows that they were reached.
    EXPECT_TRUE(checked);
}

// Searches that start in the tree test one note after another in the tree's order and open the
// first that matches.
class TreeFindTest : public FindCommandsTest
{
protected:
    void WriteNotes()
    {
        env.WriteHostFile("a.txt", "alpha\r\nneedle\r\n");
        // The one note without the word: a walk from a to c has to pass over it.
        env.WriteHostFile("b.txt", "beta\r\nplain\r\n");
        env.WriteHostFile("c.txt", "gamma\r\nneedle\r\n");
        env.WriteHostFile("d.txt", "delta\r\nneedle\r\n");
    }
};

TEST_F(TreeFindTest, FromTree_SelectedNoteFirst_NextPassesOver_TappedNoteFirst)
{
    WriteNotes();
    StartSearchFrame();
    SelectInTree("a");
    script.Then(QStringLiteral("126"), [](QWidget& dialog) {
        for (int id : { 1024, 1026, 1029, 1030 })
            EXPECT_TRUE(FindControl<QWidget>(&dialog, id)->isEnabled()) << id;
        // The text and OK are given by hand here, so that the enabled state of the options can be
        // checked in the same step.
        SetComboText(dialog, 1022, QStringLiteral("needle"));
        ClickButton(dialog, IDOK);
    });
    Frame().OnCommand(cmd::Find);
    // The selected note is itself tested first; the walk does not begin with the one after it.
    EXPECT_TRUE(EndsWith(OpenUri(), u"/a.txt"));
    EXPECT_EQ(SelectedText(), QStringLiteral("needle"));
    EXPECT_EQ(Tree().currentItem(), Item("a"));

    // The match moved the focus to the note, where Find Next would look on in its text. Going back
    // to the tree makes it walk on from there.
    Frame().ActivatePane(kTreePane);
    Frame().OnCommand(cmd::FindForward);
    // The note a was reached by the search, so it is passed over although it still matches; b has
    // no match, which leaves c.
    EXPECT_TRUE(EndsWith(OpenUri(), u"/c.txt"));
    EXPECT_EQ(Tree().currentItem(), Item("c"));
    EXPECT_EQ(SelectedText(), QStringLiteral("needle"));

    // A tap on d makes d the first note tested, not the one passed over.
    SelectInTree("d");
    Frame().OnCommand(cmd::FindForward);
    EXPECT_TRUE(EndsWith(OpenUri(), u"/d.txt"));
    EXPECT_TRUE(boxes.Calls().empty());
    // The mark of a selection made by hand must be down again after the search that started from
    // it.
    EXPECT_FALSE(Frame().Memos().SelectionMoved());
}

TEST_F(FindCommandsTest, CaseSensitiveBox_ReachesTheEngine)
{
    env.WriteHostFile("a.txt", "abc ABC");
    StartSearchFrame();
    OpenInDetail("a");
    // Only the capitals at 4 match with the box set. Without it the lower-case word counts too,
    // and it comes first.
    ScriptSearch("ABC", [](QWidget& dialog) { SetChecked(dialog, 1023, true); });
    Frame().OnCommand(cmd::Find);
    EXPECT_EQ(Selection(), (Range { 4, 7 }));
    ScriptSearch("ABC");
    Frame().OnCommand(cmd::Find);
    // The result lies before the selection left by the first search, so a new Find begins at the
    // top of the note.
    EXPECT_EQ(Selection(), (Range { 0, 3 }));
}

TEST_F(TreeFindTest, FileNameMode_FindsByFileName_ThenNoMatchInItsText)
{
    WriteNotes();
    StartSearchFrame();
    SelectInTree("a");
    // No note's text holds a "c"; only the file name c.txt does.
    ScriptSearch("c", [](QWidget& dialog) { SetChecked(dialog, 1026, true); });
    // One box is expected: the note is opened for its name, then the pattern is looked for in its
    // text, where it does not occur.
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::Find);
    EXPECT_TRUE(EndsWith(OpenUri(), u"/c.txt"));
    EXPECT_EQ(Tree().currentItem(), Item("c"));
    ExpectOneBox(u"String not found");
}

TEST_F(TreeFindTest, FindStartedInTree_NoteRunsOut_GoesOnInTreeWithoutMessage)
{
    // Two matches in the first note, so that the search can go on inside it before it has to leave
    // for the tree.
    env.WriteHostFile("a.txt", "alpha\r\nneedle needle\r\n");
    env.WriteHostFile("b.txt", "beta\r\nplain\r\n");
    env.WriteHostFile("c.txt", "gamma\r\nneedle\r\n");
    StartSearchFrame();
    SelectInTree("a");
    ScriptSearch("needle");
    Frame().OnCommand(cmd::Find);
    ASSERT_TRUE(EndsWith(OpenUri(), u"/a.txt"));
    // After the match the tree is no longer the active pane, so the next Find Next looks in the
    // open note first.
    ASSERT_EQ(Frame().ActivePane(), 2);
    Range first = Selection();
    Frame().OnCommand(cmd::FindForward);
    Range second = Selection();
    // The word and the space behind it are 7 characters. Comparing the distance keeps the check
    // independent of how the line break before them is counted.
    EXPECT_EQ(second.first, first.first + 7);
    EXPECT_TRUE(EndsWith(OpenUri(), u"/a.txt"));
    // The note has no third match. As the search was started in the tree, it moves on past b to c,
    // where a search started in the note would report that nothing was found.
    Frame().OnCommand(cmd::FindForward);
    EXPECT_TRUE(EndsWith(OpenUri(), u"/c.txt"));
    EXPECT_EQ(SelectedText(), QStringLiteral("needle"));
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(TreeFindTest, BackwardFromFirstNote_EndsWithStringNotFound)
{
    env.WriteHostFile("a.txt", "alpha\r\nplain\r\n");
    env.WriteHostFile("b.txt", "beta\r\nneedle\r\n");
    StartSearchFrame();
    SelectInTree("a");
    // Sets the upward direction. The only match is in b, below the selected note, so the walk must
    // end without reaching it.
    ScriptSearch("needle", [](QWidget& dialog) { SetChecked(dialog, 1029, true); });
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::Find);
    ExpectOneBox(u"String not found");
    // A search without a result leaves the tree's selection where it was.
    EXPECT_EQ(Tree().currentItem(), Item("a"));
}

TEST_F(TreeFindTest, EncryptedNotesNotIncluded_PassedOverWithoutPrompt)
{
    // It holds the word and comes before b.txt, so only the option that leaves out encrypted notes
    // can explain why b.txt is opened.
    WriteEncrypted("aaa.chi", "aaa\r\nneedle\r\n", "pw");
    env.WriteHostFile("b.txt", "beta\r\nneedle\r\n");
    StartSearchFrame();
    // Starting at the root puts the encrypted note on the way of the walk.
    Tree().SelectItem(Tree().RootItem());
    Frame().ActivatePane(kTreePane);
    ScriptSearch("needle");
    Frame().OnCommand(cmd::Find);
    EXPECT_TRUE(EndsWith(OpenUri(), u"/b.txt"));
    EXPECT_EQ(prompt.CallCount(), 0);
    EXPECT_TRUE(boxes.Calls().empty());
}

// Encrypted notes a wrong password cannot open were never searched: "not found" says how
// many notes could not be read.
TEST_F(TreeFindTest, WrongPassword_NotFoundSaysHowManyNotesCouldNotBeRead)
{
    env.WriteHostFile("a.txt", "alpha\r\nplain\r\n");
    WriteEncrypted("b.chi", "b\r\nneedle\r\n", "pw");
    WriteEncrypted("c.chi", "c\r\nneedle\r\n", "pw");
    StartSearchFrame();
    SelectInTree("a");
    ScriptSearch("needle", [](QWidget& dialog) { SetChecked(dialog, 1024, true); });
    // One wrong answer for each of the two encrypted notes: a wrong password does not end the
    // walk.
    for (int i = 0; i < 2; ++i)
        prompt.Answer(u"wrong");
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::Find);
    // The count is 2, for b.chi and c.chi; a.txt was read and simply has no match.
    ExpectOneBox(FromQString(FormatMessageText(kMsgNotFoundUnreadable, 2)));
}

TEST_F(TreeFindTest, PasswordAskedByWorker_AppearsOverProgressDialogAndIsAnsweredThere)
{
    WriteEncrypted("aaa.chi", "aaa\r\nneedle\r\n", "pw");
    StartSearchFrame();
    // Puts the real password dialog in place of the scripted answers, so that its parent window
    // can be seen.
    InstallQtPasswordPrompt();
    Tree().SelectItem(Tree().RootItem());
    Frame().ActivatePane(kTreePane);
    ScriptSearch("needle", [](QWidget& dialog) { SetChecked(dialog, 1024, true); });
    // Filled in while the dialog is open, because it can no longer be asked once the command has
    // returned.
    QString parentName;
    script.Then(QString::number(kPasswordDialogId), [&parentName](QWidget& dialog) {
        parentName = dialog.parentWidget() ? dialog.parentWidget()->objectName() : QString();
        // The password goes into whichever of the two fields the dialog shows; a hidden or absent
        // one is left alone.
        for (int id : { 1001, 1006 })
            if (auto* edit = FindControl<QLineEdit>(&dialog, id); edit && edit->isVisible())
                edit->setText(QStringLiteral("pw"));
        ClickButton(dialog, IDOK);
    });
    Frame().OnCommand(cmd::Find);
    // This is the name of the progress dialog, so the question lies over it and can be answered
    // while the search is still running.
    EXPECT_EQ(parentName, QStringLiteral("129"));
    EXPECT_TRUE(EndsWith(OpenUri(), u"/aaa.chi"));
    EXPECT_EQ(SelectedText(), QStringLiteral("needle"));
}

TEST_F(TreeFindTest, PasswordNotGivenDuringWalk_Message80WithCodeAndStopNoteSelected)
{
    env.WriteHostFile("a.txt", "alpha\r\nplain\r\n");
    WriteEncrypted("b.chi", "b\r\nneedle\r\n", "pw");
    env.WriteHostFile("c.txt", "gamma\r\nneedle\r\n");
    StartSearchFrame();
    SelectInTree("a");
    ScriptSearch("needle", [](QWidget& dialog) { SetChecked(dialog, 1024, true); });
    // Cancelling the question differs from a wrong password: it ends the whole walk instead of
    // passing over the note.
    prompt.Cancel();
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::Find);
    EXPECT_EQ(prompt.CallCount(), 1);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const MessageBoxCall& call = boxes.Calls()[0];
    // The code the worker recorded, formatted into the message.
    std::u16string prefix = u"Search failed(";
    // At least one character must stand between the prefix and the closing ").". "Search
    // failed(5)." has 17 characters against 14 + 2. The check also keeps the lengths below from
    // wrapping round.
    ASSERT_GT(call.text.size(), prefix.size() + 2) << ToQString(call.text).toStdString();
    EXPECT_EQ(call.text.substr(0, prefix.size()), prefix);
    EXPECT_EQ(call.text.substr(call.text.size() - 2), u").");
    std::u16string code = call.text.substr(prefix.size(), call.text.size() - prefix.size() - 2);
    // Zero would mean that no error was recorded for the stopped walk.
    EXPECT_NE(code, u"0");
    EXPECT_TRUE(
        std::all_of(code.begin(), code.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }));
    EXPECT_EQ(call.caption, u"Vellu");
    EXPECT_EQ(call.style & 0xF0, MB_ICONERROR);
    // The note at which the walk stopped is selected, not opened; the match after it is
    // not reached.
    EXPECT_EQ(Tree().currentItem(), Item("b"));
    EXPECT_FALSE(EndsWith(OpenUri(), u"/c.txt"));
}

TEST_F(TreeFindTest, CancelDuringWalk_LabelChangesFirst_ThenNoteReachedSelectedAndMessage81)
{
    env.WriteHostFile("a.txt", "alpha\r\nplain\r\n");
    WriteEncrypted("b.chi", "b\r\nplain\r\n", "pw");
    env.WriteHostFile("c.txt", "gamma\r\nplain\r\n");
    env.WriteHostFile("d.txt", "delta\r\nneedle\r\n");
    StartSearchFrame();
    // Atomic because the password handler runs on the search's worker thread while the dialog step
    // runs on the test's own.
    std::atomic<bool> entered { false };
    std::atomic<bool> released { false };
    // The worker waits in the prompt until the person has pressed Cancel.
    PasswordPromptHandler previous
        = SetPasswordPromptHandler([&](const PasswordRequest&, SecureWString& out) {
              entered = true;
              // Holds the walk at b.chi, so Cancel is certain to be pressed in the middle of it
              // and not after its end.
              while (!released)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              // The password is right, so the walk ends because of the cancel and not because of a
              // note that could not be read.
              out.Assign(u"pw");
              return true;
          });
    Tree().SelectItem(Tree().RootItem());
    Frame().ActivatePane(kTreePane);
    ScriptSearch("needle", [](QWidget& dialog) { SetChecked(dialog, 1024, true); });
    QString labelAfterCancel;
    QString countWhileWaiting;
    // The third argument holds the step back until the worker is waiting and the count has been
    // drawn.
    script.Then(
        QStringLiteral("129"),
        [&](QWidget& dialog) {
            EXPECT_EQ(FindControl<QLabel>(&dialog, 1064)->text(), QStringLiteral("Searching..."));
            countWhileWaiting = FindControl<QLabel>(&dialog, 1065)->text();
            ClickButton(dialog, IDCANCEL);
            // Read straight after the click, while the worker is still held, so the text cannot
            // have been replaced by a later state.
            labelAfterCancel = FindControl<QLabel>(&dialog, 1064)->text();
            // Cancel only asks the worker to stop; the dialog stays until the worker has done so.
            EXPECT_TRUE(dialog.isVisible());
            // Set last: once the worker goes on, the dialog may close and its labels could no
            // longer be read.
            released = true;
        },
        [&] {
            // a.txt has been searched; the worker now waits at b.chi. The count is shown
            // beside the status text.
            QWidget* modal = QApplication::activeModalWidget();
            auto* count = modal ? FindControl<QLabel>(modal, 1065) : nullptr;
            // The worker's flag alone is not enough, since the prompt can be reached before the
            // label shows the count of 1.
            return entered.load() && count && count->text() == QStringLiteral("1");
        });
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::Find);
    // The handler refers to local variables of this test, so it has to be taken out before they
    // go.
    SetPasswordPromptHandler(std::move(previous));
    EXPECT_EQ(labelAfterCancel, QStringLiteral("Wait a moment..."));
    EXPECT_EQ(countWhileWaiting, QStringLiteral("1"));
    ExpectOneBox(u"Search has been canceled.");
    // The walk stops before its next entry: the note it was at stays the one reached.
    EXPECT_EQ(Tree().currentItem(), Item("b"));
}

} // namespace
