// SPDX-License-Identifier: GPL-3.0-or-later
// The quick filter: the sheet, the grep virtual folders it creates and their listing.
#include "SearchUiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "messages/MessageIds.h"
#include "support/PrintRow.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"

namespace {

// Each test queues the input for the sheet before it issues the command, then reads the virtual
// folders and their contents from the tree.
class QuickFilterTest : public SearchUiFixture
{
protected:
    void WriteNotes()
    {
        // The root and the folder "work" each hold one note with the word and one without, so a
        // result shows both which folder was searched and whether the pattern was applied. No file
        // name contains the word.
        env.WriteHostFile("one.txt", "one\r\nneedle\r\n");
        env.WriteHostFile("two.txt", "two\r\nplain\r\n");
        env.WriteHostFile("work/three.txt", "three\r\nneedle\r\n");
        env.WriteHostFile("work/four.txt", "four\r\nplain\r\n");
    }
    // The target is written when the sheet opens, so the string it points to has to live until the
    // command has returned.
    void ScriptQuickFilter(const QString& pattern, QString* target = nullptr)
    {
        script.Then(QStringLiteral("PropertySheet"), [pattern, target](QWidget& sheet) {
            EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Quick filter"));
            if (target)
                *target = FindControl<QLabel>(&sheet, 1036)->text();
            // The options must start unchecked each time, also on a second sheet in the same
            // window.
            for (int id : { 1033, 1034, 1035 })
                EXPECT_FALSE(FindControl<QCheckBox>(&sheet, id)->isChecked()) << id;
            SetComboText(sheet, 1032, pattern);
            ClickButton(sheet, IDOK);
        });
    }
};

TEST_F(QuickFilterTest, TwoQuickFilters_GrepResult001And002UnderSearchResult)
{
    WriteNotes();
    StartSearchFrame();
    // The empty path selects the root, which the sheet then names as "folder:/".
    SelectInTree("");
    QString target;
    ScriptQuickFilter(QStringLiteral("needle"), &target);
    ASSERT_FALSE(Tree().VirtualRootItem()->isExpanded());
    Frame().OnCommand(cmd::QuickFilter);
    EXPECT_EQ(target, QStringLiteral("folder:/"));
    // The closed node is opened, which lists the new folder.
    EXPECT_TRUE(Tree().VirtualRootItem()->isExpanded());
    EXPECT_EQ(VirtualFolderLabels(), (QStringList { QStringLiteral("Grep result001") }));
    // Notes in subfolders are found as well: "three" lies in "work". The labels come without their
    // extension.
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("Grep result001")),
        (QStringList { QStringLiteral("one"), QStringLiteral("three") }));

    // The node is expanded now: the second result is added to it at once.
    SelectInTree("work");
    ScriptQuickFilter(QStringLiteral("needle"), &target);
    Frame().OnCommand(cmd::QuickFilter);
    EXPECT_EQ(target, QStringLiteral("folder:/work/"));
    EXPECT_EQ(VirtualFolderLabels(),
        (QStringList { QStringLiteral("Grep result001"), QStringLiteral("Grep result002") }));
    // Only "work" was searched this time, so "one" from the root is missing although it matches.
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("Grep result002")),
        (QStringList { QStringLiteral("three") }));
    // The same pattern used twice stands in the history once.
    EXPECT_EQ(History(), (std::vector<std::u16string> { u"needle" }));
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(QuickFilterTest, EmptyPattern_ListsEveryNoteOfTheFolder_HistoryUnchanged)
{
    WriteNotes();
    StartSearchFrame();
    SetHistory({ u"old" });
    // A note is selected here, not a folder; the filter takes the folder that contains it.
    SelectInTree("work/three");
    QString target;
    ScriptQuickFilter(QString(), &target);
    Frame().OnCommand(cmd::QuickFilter);
    EXPECT_EQ(target, QStringLiteral("folder:/work/"));
    // Without a pattern nothing is filtered out: "four" is listed although it lacks the word.
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("Grep result001")),
        (QStringList { QStringLiteral("four"), QStringLiteral("three") }));
    // An empty pattern is not remembered, and the older entry stays.
    EXPECT_EQ(History(), (std::vector<std::u16string> { u"old" }));
}

TEST_F(QuickFilterTest, PatternThatDoesNotCompile_CreatesNothingAndShowsNothing)
{
    WriteNotes();
    StartSearchFrame();
    SelectInTree("");
    // The open group makes the pattern invalid. Unlike Find, which shows a box for it, the quick
    // filter stays silent.
    ScriptQuickFilter(QStringLiteral("a(b"));
    Frame().OnCommand(cmd::QuickFilter);
    EXPECT_EQ(VirtualFolderLabels(), QStringList());
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(QuickFilterTest, CancelledSheet_CreatesNothing)
{
    WriteNotes();
    StartSearchFrame();
    SelectInTree("");
    script.Then(QStringLiteral("PropertySheet"), [](QWidget& sheet) {
        // A pattern is typed before the cancel, so the empty history below shows that it was
        // dropped with the sheet.
        SetComboText(sheet, 1032, QStringLiteral("needle"));
        ClickButton(sheet, IDCANCEL);
    });
    Frame().OnCommand(cmd::QuickFilter);
    EXPECT_EQ(VirtualFolderLabels(), QStringList());
    EXPECT_TRUE(History().empty());
}

// Encrypted notes a wrong password cannot open are not in the list: the listing says how
// many notes could not be read.
TEST_F(QuickFilterTest, WrongPassword_ListingSaysHowManyNotesCouldNotBeRead)
{
    WriteNotes();
    WriteEncrypted("five.chi", "five\r\nneedle\r\n", "pw");
    WriteEncrypted("work/six.chi", "six\r\nneedle\r\n", "pw");
    StartSearchFrame();
    SelectInTree("");
    script.Then(QStringLiteral("PropertySheet"), [](QWidget& sheet) {
        SetComboText(sheet, 1032, QStringLiteral("needle"));
        // Includes the encrypted notes; without this no password would be asked and no note would
        // count as unreadable.
        SetChecked(sheet, 1034, true);
        ClickButton(sheet, IDOK);
    });
    // One wrong answer for each of the two encrypted notes.
    for (int i = 0; i < 2; ++i)
        prompt.Answer(u"wrong");
    boxes.Answer(IDOK);
    Frame().OnCommand(cmd::QuickFilter);
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("Grep result001")),
        (QStringList { QStringLiteral("one"), QStringLiteral("three") }));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // The count is 2, for five.chi and work/six.chi; both hold the word, yet neither is in the
    // list above.
    EXPECT_EQ(boxes.Calls()[0].text, FromQString(FormatMessageText(kMsgNotesUnreadable, 2)));
}

// A pattern with two of the sheet's options, and the labels expected in the new folder in the
// order the tree lists them.
struct OptionCase
{
    const char* name;
    const char* pattern;
    bool caseSensitive;
    bool fileNameMode;
    QStringList expected;
};
VELLU_PRINTABLE_ROW(OptionCase)

class QuickFilterOptionTest : public QuickFilterTest,
                              public ::testing::WithParamInterface<OptionCase>
{
};

TEST_P(QuickFilterOptionTest, CheckBoxes_ReachTheGrepFolder)
{
    WriteNotes();
    StartSearchFrame();
    SelectInTree("");
    const OptionCase& row = GetParam();
    script.Then(QStringLiteral("PropertySheet"), [&row](QWidget& sheet) {
        SetComboText(sheet, 1032, QString::fromUtf8(row.pattern));
        // Both boxes are set in each row, so a row with false also checks that the box stays off.
        SetChecked(sheet, 1033, row.caseSensitive);
        SetChecked(sheet, 1035, row.fileNameMode);
        ClickButton(sheet, IDOK);
    });
    Frame().OnCommand(cmd::QuickFilter);
    // The folder has to exist even when the row expects no notes: an empty result is still a
    // result.
    ASSERT_EQ(VirtualFolderLabels(), (QStringList { QStringLiteral("Grep result001") }));
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("Grep result001")), row.expected);
}

// "NEEDLE" finds both notes when case is ignored and none when it counts. "^fo" is anchored to the
// start of the name, so it takes "four" alone.
INSTANTIATE_TEST_SUITE_P(Cases, QuickFilterOptionTest,
    ::testing::Values(OptionCase { "IgnoringCase", "NEEDLE", false, false, { "one", "three" } },
        OptionCase { "CaseSensitive", "NEEDLE", true, false, {} },
        // The file name without its extension is matched, not the text.
        OptionCase { "FileNamesNotText", "needle", false, true, {} },
        OptionCase { "FileName", "^fo", false, true, { "four" } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(QuickFilterTest, CtrlG_OnANote_DoesNothingAsItsMenuItemIsGreyed)
{
    WriteNotes();
    StartSearchFrame();
    // Whatever modal window opens is recorded and closed.
    QStringList opened;
    // A modal window would hold the test inside the key press. The timer still fires there, notes
    // the title and closes the window, so the test can go on.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened << modal->windowTitle();
            modal->close();
        }
    });
    watcher.start(10);
    SelectInTree("one");
    EXPECT_FALSE(Bars().IsMenuEnabled(cmd::QuickFilter));
    Key(Qt::Key_G, Qt::ControlModifier);
    // Leaves time for several ticks of the watcher, so a window that opens a little later is
    // recorded too.
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();

    // The counterpart on a folder: the same key now opens the sheet, which shows that the watcher
    // would have caught one before.
    SelectInTree("work");
    EXPECT_TRUE(Bars().IsMenuEnabled(cmd::QuickFilter));
    Key(Qt::Key_G, Qt::ControlModifier);
    QTest::qWait(50);
    // Exactly one title over both key presses, so the first press did not open a window late
    // either.
    EXPECT_EQ(opened, QStringList { QStringLiteral("Quick filter") });
}

} // namespace
