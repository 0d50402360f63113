// SPDX-License-Identifier: GPL-3.0-or-later
// Spelling as you type, with a tiny dictionary the test installs in the program folder
// and chooses, so that the machine's own dictionaries never matter.
#include "FrameFixture.h"

#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/Registry.h"
#include "platform/XdgDirs.h"
#include "spell/SpellChecker.h"
#include "ui/panes/LinkOpener.h"
#include "ui/panes/NoteHighlighter.h"
#include "ui/panes/Spelling.h"

namespace {

class SpellingTest : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        std::string folder = env.HostDir() + "/data/vellu/dictionaries/";
        ASSERT_EQ(MakeHostFolders(folder, 0700), true);
        WriteFile(folder + "xx_TEST.aff", "SET UTF-8\nTRY esianrtolcdugmfphbyvkw\n");
        WriteFile(folder + "xx_TEST.dic", "5\nhello\nworld\nhoney\nmilk\nsee\n");
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        std::u16string language = u"xx_TEST";
        ASSERT_TRUE(key.SetValue(
            u"SpellLanguage", REG_SZ, language.c_str(), uint32_t((language.size() + 1) * 2)));
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // The misspelled words of a line of the editor, as marked.
    QStringList Marked(int blockNumber)
    {
        QTextBlock block = Editor().document()->findBlockByNumber(blockNumber);
        QStringList words;
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words << block.text().mid(range.start, range.length);
        return words;
    }
    NoteHighlighter& Highlighter() { return Editor().findChild<LinkOpener*>()->Highlighter(); }
    // The context menu's spelling entries for the word at `position`.
    std::unique_ptr<QMenu> MenuAt(int position)
    {
        auto menu = std::make_unique<QMenu>();
        QTextCursor cursor(Editor().document());
        cursor.setPosition(position);
        QPoint at = Editor().cursorRect(cursor).center() + QPoint(1, 0);
        Frame().Spell().ExtendContextMenu(Detail(), Editor(), Highlighter(), *menu, at);
        return menu;
    }
};

TEST_F(SpellingTest, MisspelledWordIsMarked_ASuggestionReplacesIt_InOneUndoStep)
{
    env.WriteHostFile("n.txt", "helo world, see https://wrold.example/x\r\nmilk\r\n");
    StartFrame();
    ASSERT_EQ(Frame().Spell().Checker().Language(), "xx_TEST");
    ClickItem(Item("n"));
    Editor().setFocus();
    Pump();
    // Words inside a link are the link's, not the language's.
    EXPECT_EQ(Marked(0), QStringList { "helo" });
    EXPECT_EQ(Marked(1), QStringList {});
    std::unique_ptr<QMenu> menu = MenuAt(2);
    QAction* suggestion = menu->findChild<QAction*>(QStringLiteral("Suggestion"));
    ASSERT_NE(suggestion, nullptr);
    EXPECT_EQ(suggestion->text(), QStringLiteral("hello"));
    suggestion->trigger();
    Pump();
    EXPECT_EQ(EditorText(), QStringLiteral("hello world, see https://wrold.example/x\nmilk\n"));
    EXPECT_EQ(Marked(0), QStringList {});
    EXPECT_TRUE(Editor().document()->isModified());
    Editor().undo();
    EXPECT_EQ(EditorText(), QStringLiteral("helo world, see https://wrold.example/x\nmilk\n"));
    // A correctly spelled word offers nothing.
    EXPECT_TRUE(MenuAt(7)->actions().isEmpty());
}

TEST_F(SpellingTest, AddToDictionaryKeepsTheWord_IgnoreOnlyForTheSession_OffRemovesTheMarks)
{
    env.WriteHostFile("n.txt", "Vellu qwzx milk\r\n");
    StartFrame();
    ClickItem(Item("n"));
    Pump();
    EXPECT_EQ(Marked(0), (QStringList { "Vellu", "qwzx" }));
    MenuAt(1)->findChild<QAction*>(QStringLiteral("AddToDictionary"))->trigger();
    MenuAt(7)->findChild<QAction*>(QStringLiteral("IgnoreWord"))->trigger();
    Pump();
    EXPECT_EQ(Marked(0), QStringList {});
    EXPECT_EQ(env.HostExists("../data/vellu/SpellWords.txt"), true);
    RestartFrame();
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
    RestartFrame();
    EXPECT_FALSE(Frame().Spell().IsOn());
}

TEST_F(SpellingTest, OnlyTheLinesInViewAreChecked_ALineIsCheckedWhenItComesIntoView)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "helo milk\r\n";
    env.WriteHostFile("long.txt", text);
    StartFrame();
    ClickItem(Item("long"));
    Pump();
    EXPECT_EQ(Marked(0), QStringList { "helo" });
    QTextBlock far = Editor().document()->findBlockByNumber(4000);
    EXPECT_EQ(far.userState(), NoteHighlighter::kUnchecked);
    EXPECT_EQ(Marked(4000), QStringList {});
    QTextCursor cursor(far);
    Editor().setTextCursor(cursor);
    Editor().ensureCursorVisible();
    Pump();
    EXPECT_EQ(Editor().document()->findBlockByNumber(4000).userState(), NoteHighlighter::kChecked);
    EXPECT_EQ(Marked(4000), QStringList { "helo" });
}

} // namespace
