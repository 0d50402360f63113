// SPDX-License-Identifier: GPL-3.0-or-later
// Spelling as you type, with a tiny dictionary the test installs in the program folder
// and chooses, so that the machine's own dictionaries never matter.
#include "FrameFixture.h"

#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/Registry.h"
#include "platform/XdgDirs.h"
#include "settings/Property.h"
#include "spell/SpellChecker.h"
#include "ui/panes/Spelling.h"
#include "ui/panes/SpellMarks.h"

namespace {

// Drives the real note window against a five-word dictionary and checks which words it marks, what
// its context menu offers and which pixels it repaints. A test writes its note, calls Start, opens
// the note and pumps events before it looks; Start names the dictionary, so SetUp must have
// written it by then. Typed text is checked only once typing pauses. Tests that edit therefore
// look twice: at once, for marks that should have moved with the text or gone, and then with a
// timed wait for the new check's result.
class SpellingTest : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // The files' base name is the language name: Start chooses xx_TEST, so both files and that
        // setting have to change together.
        std::string folder = env.HostDir() + "/data/vellu/dictionaries/";
        ASSERT_EQ(MakeHostFolders(folder, 0700), true);
        // TRY lists the letters Hunspell tries when it looks for suggestions; the "l" in it turns
        // "helo" into "hello".
        WriteFile(folder + "xx_TEST.aff", "SET UTF-8\nTRY esianrtolcdugmfphbyvkw\n");
        // The first line of a .dic file gives the number of entries, here the five words after it.
        WriteFile(folder + "xx_TEST.dic", "5\nhello\nworld\nhoney\nmilk\nsee\n");
    }
    // The window with the test's dictionary chosen.
    void Start()
    {
        StartFrame([](Property& settings) { settings.spellLanguage = u"xx_TEST"; });
    }
    // A restart keeps what the window stored, as a new start of the program would.
    void Restart()
    {
        // Reads the settings back instead of choosing the language again, so a test that restarts
        // sees only what was really stored.
        RestartFrame([](Property& settings) { EXPECT_TRUE(settings.Load()); });
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        // A failed open ends this helper alone, not its caller: the test is marked failed but
        // SetUp runs on.
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    SpellMarks& Marks() { return *Frame().Spell().MarksOf(Editor()); }
    // The misspelled words of a line of the editor, as marked; nothing while unchecked.
    QStringList Marked(int blockNumber)
    {
        QTextBlock block = Editor().document()->findBlockByNumber(blockNumber);
        QStringList words;
        // A mark is a start and a length within the block, as mid() takes them. A block not yet
        // checked has no value and comes out like a clean one, so a test that must tell the two
        // apart asks MarksOf itself.
        for (const std::pair<int, int>& mark :
            Marks().MarksOf(block).value_or(std::vector<std::pair<int, int>> {}))
            words << block.text().mid(mark.first, mark.second);
        return words;
    }
    // The context menu's spelling entries for the word at `position`.
    std::unique_ptr<QMenu> MenuAt(int position)
    {
        auto menu = std::make_unique<QMenu>();
        QTextCursor cursor(Editor().document());
        cursor.setPosition(position);
        // The caret's rectangle lies on the border between two characters; one pixel to the right
        // puts the point on the character after `position`, inside the word meant.
        QPoint at = Editor().cursorRect(cursor).center() + QPoint(1, 0);
        Frame().Spell().ExtendContextMenu(Detail(), Editor(), *menu, at);
        return menu;
    }
};

TEST_F(SpellingTest, MisspelledWordIsMarked_ASuggestionReplacesIt_InOneUndoStep)
{
    env.WriteHostFile("n.txt", "helo world, see https://wrold.example/x\r\nmilk\r\n");
    Start();
    // Without this dictionary no later expectation would mean anything, so the test ends here if
    // another one or none was loaded.
    ASSERT_EQ(Frame().Spell().Checker().Language(), "xx_TEST");
    ClickItem(Item("n"));
    Editor().setFocus();
    Pump();
    // Words inside a link are the link's, not the language's.
    EXPECT_EQ(Marked(0), QStringList { "helo" });
    EXPECT_EQ(Marked(1), QStringList {});
    // Held in a variable because the suggestion belongs to the menu and would be deleted with it
    // before trigger().
    std::unique_ptr<QMenu> menu = MenuAt(2);
    QAction* suggestion = menu->findChild<QAction*>(QStringLiteral("Suggestion"));
    ASSERT_NE(suggestion, nullptr);
    EXPECT_EQ(suggestion->text(), QStringLiteral("hello"));
    suggestion->trigger();
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("hello world, see https://wrold.example/x\nmilk\n"));
    EXPECT_EQ(Marked(0), QStringList {});
    EXPECT_TRUE(Editor().document()->isModified());
    // A single undo has to bring back the whole old word; a removal and an insertion undone
    // separately would leave the text half changed.
    Editor().undo();
    EXPECT_EQ(EditorText(), QStringLiteral("helo world, see https://wrold.example/x\nmilk\n"));
    // A correctly spelled word offers nothing.
    EXPECT_TRUE(MenuAt(7)->actions().isEmpty());
}

TEST_F(SpellingTest, AddToDictionaryKeepsTheWord_IgnoreOnlyForTheSession_OffRemovesTheMarks)
{
    env.WriteHostFile("n.txt", "Vellu qwzx milk\r\n");
    Start();
    ClickItem(Item("n"));
    Pump();
    EXPECT_EQ(Marked(0), (QStringList { "Vellu", "qwzx" }));
    // The temporary menu lives until the end of the full statement, so its action still exists
    // while trigger() runs.
    MenuAt(1)->findChild<QAction*>(QStringLiteral("AddToDictionary"))->trigger();
    // "Vellu" fills positions 0 to 4 and "qwzx" 6 to 9, so 7 is inside the second word.
    MenuAt(7)->findChild<QAction*>(QStringLiteral("IgnoreWord"))->trigger();
    Pump();
    EXPECT_EQ(Marked(0), QStringList {});
    EXPECT_EQ(env.HostExists("../data/vellu/SpellWords.txt"), true);
    Restart();
    ClickItem(Item("n"));
    Pump();
    EXPECT_EQ(Marked(0), QStringList { "qwzx" });
    QAction* check = Frame().Spell().Menu()->findChild<QAction*>(QStringLiteral("CheckSpelling"));
    ASSERT_NE(check, nullptr);
    check->trigger();
    Pump();
    EXPECT_FALSE(Frame().Spell().IsOn());
    EXPECT_EQ(Marked(0), QStringList {});
    // Off is kept across a start.
    Restart();
    EXPECT_FALSE(Frame().Spell().IsOn());
}

TEST_F(SpellingTest, OnlyTheLinesInViewAreChecked_ALineIsCheckedWhenItComesIntoView)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "helo milk\r\n";
    env.WriteHostFile("long.txt", text);
    Start();
    ClickItem(Item("long"));
    Pump();
    EXPECT_EQ(Marked(0), QStringList { "helo" });
    QTextBlock far = Editor().document()->findBlockByNumber(4000);
    // No value means never checked. Marked(4000) could not show this, as it is empty for an
    // unchecked line too.
    EXPECT_EQ(Marks().MarksOf(far), std::nullopt);
    QTextCursor cursor(far);
    Editor().setTextCursor(cursor);
    Editor().ensureCursorVisible();
    Pump();
    EXPECT_NE(Marks().MarksOf(Editor().document()->findBlockByNumber(4000)), std::nullopt);
    EXPECT_EQ(Marked(4000), QStringList { "helo" });
}

TEST_F(SpellingTest, TypedWordIsCheckedWhenTypingPauses_MarksAfterTheEditMoveWithTheText)
{
    env.WriteHostFile("n.txt", "milk qwzx\r\n\r\n");
    Start();
    ClickItem(Item("n"));
    Editor().setFocus();
    Pump();
    ASSERT_EQ(Marked(0), QStringList { "qwzx" });
    QTextCursor cursor(Editor().document());
    Editor().setTextCursor(cursor);
    // Typed before the pause: the mark behind the caret stays on its word.
    QTest::keyClicks(&Editor(), QStringLiteral("helo "));
    // The five typed characters move "qwzx" from position 5 to 10. A mark left at 5 would now read
    // "milk", and "helo" is not marked yet because no check has run.
    EXPECT_EQ(Marked(0), QStringList { "qwzx" });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Marked(0) == QStringList({ "helo", "qwzx" });
        },
        5000))
        << Marked(0).join(u',').toStdString();
    // Put right, the mark goes once typing pauses again.
    cursor.setPosition(3);
    // Position 3 is between the "l" and the "o" of "helo", so one more "l" makes it "hello".
    Editor().setTextCursor(cursor);
    QTest::keyClicks(&Editor(), QStringLiteral("l"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Marked(0) == QStringList { "qwzx" }; }, 5000))
        << Marked(0).join(u',').toStdString();
    EXPECT_EQ(Editor().document()->findBlockByNumber(0).text(), QStringLiteral("hello milk qwzx"));
}

TEST_F(SpellingTest, JoiningAndSplittingLines_NeverLeavesAMarkOnAnotherWord)
{
    env.WriteHostFile("n.txt", "milk qwzx see\r\nhelo milk zzxq\r\n");
    Start();
    ClickItem(Item("n"));
    Editor().setFocus();
    Pump();
    ASSERT_EQ(Marked(1), (QStringList { "helo", "zzxq" }));
    Editor().setTextCursor(QTextCursor(Editor().document()->findBlockByNumber(1)));
    QTest::keyClick(&Editor(), Qt::Key_Backspace);
    Pump();
    ASSERT_EQ(Editor().document()->findBlockByNumber(0).text(),
        QStringLiteral("milk qwzx seehelo milk zzxq"));
    // Whatever is marked before the pause is a misspelled word.
    for (const QString& word : Marked(0))
        EXPECT_TRUE(word == u"qwzx" || word == u"zzxq" || word == u"seehelo") << word.toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Marked(0) == QStringList({ "qwzx", "seehelo", "zzxq" });
        },
        5000))
        << Marked(0).join(u',').toStdString();
    // The caret still stands between "see" and "helo", so Return restores the two lines. A mark
    // that covered "seehelo" must not survive on either part.
    QTest::keyClick(&Editor(), Qt::Key_Return);
    Pump();
    for (int line = 0; line < 2; ++line)
        for (const QString& word : Marked(line))
            EXPECT_TRUE(word == u"qwzx" || word == u"zzxq" || word == u"helo")
                << line << " " << word.toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Marked(1) == QStringList({ "helo", "zzxq" });
        },
        5000))
        << Marked(1).join(u',').toStdString();
    EXPECT_EQ(Marked(0), QStringList { "qwzx" });
}

// Counts what the editor paints and where.
class PaintSpy : public QObject
{
public:
    // The union of all paint regions seen, in the coordinates of the watched widget.
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Lets the event go on to the editor; returning true would swallow the paint and the view
        // would not be drawn.
        return false;
    }
};

TEST_F(SpellingTest, AKeyPressInALineWithMarks_RepaintsThatLineOnly)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "qwzx milk helo see\r\n";
    env.WriteHostFile("n.txt", text);
    Start();
    ClickItem(Item("n"));
    Editor().setFocus();
    Pump();
    ASSERT_EQ(Marked(5), (QStringList { "qwzx", "helo" }));
    Editor().setTextCursor(QTextCursor(Editor().document()->findBlockByNumber(5)));
    // Gets the repaint for the moved caret done before the spy is installed, so that only the key
    // press is counted.
    Pump();
    PaintSpy spy;
    Editor().viewport()->installEventFilter(&spy);
    QTest::keyClick(&Editor(), Qt::Key_A);
    Pump();
    Editor().viewport()->removeEventFilter(&spy);
    QRect line = Editor().cursorRect();
    // An empty region has no height and would pass the limit below without anything having been
    // painted.
    ASSERT_FALSE(spy.painted.isEmpty());
    // A changed text format would have the editor repaint its whole view.
    EXPECT_LE(spy.painted.boundingRect().height(), 3 * line.height())
        << spy.painted.boundingRect().height() << " of " << Editor().viewport()->height();
    // The line now starts with "aqwzx": the word touched has lost its mark and waits for the next
    // check, while "helo" keeps its own.
    EXPECT_EQ(Marked(5), QStringList { "helo" });
}

TEST_F(SpellingTest, TheWaveIsPaintedUnderTheMisspelledWordOnly_AlsoAfterTheLineIsLaidOutAnew)
{
    env.WriteHostFile("n.txt", "milk\tqwzx\r\n\r\n");
    Start();
    ClickItem(Item("n"));
    Pump();
    // The caret away from the line compared.
    Editor().setTextCursor(QTextCursor(Editor().document()->findBlockByNumber(1)));
    Pump();
    // The lower half of the line between two caret positions, where the wave is drawn, one pixel
    // in from each side to keep clear of the neighbours. Both positions must be on the same line.
    auto below = [&](int from, int to) {
        QTextCursor a(Editor().document()), b(Editor().document());
        a.setPosition(from);
        b.setPosition(to);
        QRect left = Editor().cursorRect(a), right = Editor().cursorRect(b);
        return QRect(QPoint(left.left() + 1, left.top() + left.height() / 2),
            QPoint(right.left() - 1, left.bottom()));
    };
    // Pixels that differ with spelling on (as it is) and off, in an area of the view.
    auto differing = [&](const QRect& area) {
        // Takes the picture with spelling on first, then the one with it off, and turns it on
        // again, so each call starts and ends in the same state. The text is the same in both,
        // which leaves the wave as the difference.
        QImage on = Editor().viewport()->grab().toImage();
        Frame().Spell().SetOn(false);
        Pump();
        QImage off = Editor().viewport()->grab().toImage();
        Frame().Spell().SetOn(true);
        Pump();
        (void)Editor().viewport()->grab();
        EXPECT_EQ(on.size(), off.size());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += on.pixel(x, y) != off.pixel(x, y);
        return count;
    };
    EXPECT_GT(differing(below(5, 9)), 0); // "qwzx"
    EXPECT_EQ(differing(below(0, 4)), 0); // "milk"
    // Wider tab stops move the word: its wave goes with it.
    QRect before = below(5, 9);
    Editor().setTabStopDistance(Editor().tabStopDistance() * 3);
    Pump();
    QRect after = below(5, 9);
    // The word must have moved clear of its old place, or the last check's area would be empty or
    // wrong.
    ASSERT_GT(after.left(), before.right());
    EXPECT_GT(differing(after), 0);
    // From the word's old left edge to just before its new one: neither a wave left behind nor one
    // stretched under the tab may show there.
    EXPECT_EQ(differing(QRect(before.topLeft(), QPoint(after.left() - 2, before.bottom()))), 0);
}

} // namespace
