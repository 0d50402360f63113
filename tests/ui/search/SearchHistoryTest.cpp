// SPDX-License-Identifier: GPL-3.0-or-later
// The shared search history through the search dialog, the quick filter sheet and the
// find filter dialog.
#include "SearchUiFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "support/PrintRow.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/vfolder/FilterDialogs.h"

namespace {

// Drives the search, quick filter and find filter dialogs through the main window and checks both
// what they show of the stored search history and what they write back to it. A test starts the
// frame, seeds the history with SetHistory, queues a lambda on `script` for the dialog it expects,
// and then triggers the command that opens it. The lambda has to be queued before the command,
// because the checks after the command read the values the lambda captured.
class SearchHistoryTest : public SearchUiFixture
{
protected:
    void StartInDetail()
    {
        env.WriteHostFile("a.txt", "abc");
        StartSearchFrame();
        SelectInTree("a");
        ActivateDetail();
    }
    // Runs a Find from the detail pane with `pattern` typed in the edit field.
    void FindWith(const QString& pattern)
    {
        ScriptSearch(pattern);
        // The note holds just "abc", so a search for "fresh" or "S11" finds nothing and raises a
        // box. Its answer is queued before the command runs, as the box appears inside it.
        if (!pattern.contains(QStringLiteral("abc")))
            boxes.Answer(IDOK); // "String not found"
        Frame().OnCommand(cmd::Find);
    }
    // Numbered(3) gives s1, s2, s3, with s1 at the front, the place of the newest entry.
    static std::vector<std::u16string> Numbered(int count)
    {
        std::vector<std::u16string> entries;
        for (int i = 1; i <= count; ++i)
            entries.push_back(u"s" + FromQString(QString::number(i)));
        return entries;
    }
};

// The stored "a" counts as equal to the typed "A", so [b, a] becomes [A, b] and not [A, b, a].
TEST_F(SearchHistoryTest, SameStringInOtherCase_MovesToFrontInNewCase_NextDialogShowsIt)
{
    StartInDetail();
    SetHistory({ u"b", u"a" });
    FindWith(QStringLiteral("A"));
    EXPECT_EQ(History(), (std::vector<std::u16string> { u"A", u"b" }));
    QString shown;
    QStringList listed;
    // This second dialog is cancelled, so looking at the list does not change the history. The
    // reference captures are fine because the locals outlive the command below.
    script.Then(QStringLiteral("126"), [&](QWidget& dialog) {
        auto* combo = FindControl<QComboBox>(&dialog, 1022);
        shown = combo->currentText();
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        ClickButton(dialog, IDCANCEL);
    });
    Frame().OnCommand(cmd::Find);
    EXPECT_EQ(shown, QStringLiteral("A"));
    EXPECT_EQ(listed, (QStringList { QStringLiteral("A"), QStringLiteral("b") }));
}

struct FullHistoryCase
{
    const char* name;
    const char16_t* entry;
    std::vector<std::u16string> expected;
};
VELLU_PRINTABLE_ROW(FullHistoryCase)

class FullHistoryTest : public SearchHistoryTest,
                        public ::testing::WithParamInterface<FullHistoryCase>
{
};

// Eleven entries are stored before and after: the new string takes the front, s1 to s10 move back
// one place, and s11 is gone.
TEST_P(FullHistoryTest, ElevenStored_NewStringFirstThenFirstTenOld)
{
    StartInDetail();
    SetHistory(Numbered(11));
    FindWith(ToQString(GetParam().entry));
    EXPECT_EQ(History(), GetParam().expected);
}

// Both arguments are taken by value, so the caller's list stays as it was and the changed copy is
// returned.
std::vector<std::u16string> Prepend(std::u16string first, std::vector<std::u16string> rest)
{
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

std::vector<std::u16string> FirstTen()
{
    std::vector<std::u16string> entries;
    for (int i = 1; i <= 10; ++i)
        entries.push_back(u"s" + FromQString(QString::number(i)));
    return entries;
}

// "S11" matches the stored s11 when case is ignored, so removing the duplicate already makes room.
// The remaining ten are the same as for "fresh", where s11 falls off the end.
INSTANTIATE_TEST_SUITE_P(Cases, FullHistoryTest,
    ::testing::Values(FullHistoryCase { "NewString", u"fresh", Prepend(u"fresh", FirstTen()) },
        FullHistoryCase { "EqualsEleventh", u"S11", Prepend(u"S11", FirstTen()) }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SearchHistoryTest, OkWithEmptyEditField_DoesNothing)
{
    StartInDetail();
    SetHistory({ u"b" });
    bool stayedOpen = false;
    script.Then(QStringLiteral("126"), [&stayedOpen](QWidget& dialog) {
        SetComboText(dialog, 1022, QString());
        ClickButton(dialog, IDOK);
        // Visibility is read between the two clicks: after OK it tells whether the dialog refused
        // to close, while after Cancel it would tell nothing. Cancel is still needed to end the
        // dialog.
        stayedOpen = dialog.isVisible();
        ClickButton(dialog, IDCANCEL);
    });
    Frame().OnCommand(cmd::Find);
    EXPECT_TRUE(stayedOpen);
    // A null engine shows that no search was set up, not merely that nothing was found.
    EXPECT_EQ(Frame().Memos().GetSearchEngine(), nullptr);
    EXPECT_EQ(History(), (std::vector<std::u16string> { u"b" }));
}

TEST_F(SearchHistoryTest, CancelledSearchDialog_StoresNothing)
{
    StartInDetail();
    SetHistory({ u"b" });
    script.Then(QStringLiteral("126"), [](QWidget& dialog) {
        SetComboText(dialog, 1022, QStringLiteral("zzz"));
        ClickButton(dialog, IDCANCEL);
    });
    Frame().OnCommand(cmd::Find);
    EXPECT_EQ(History(), (std::vector<std::u16string> { u"b" }));
}

// The dialog lists the stored c, a, b as a, b, c and preselects the first. OK then saves the new
// pattern followed by that sorted order, so the former order by recency is not kept.
TEST_F(SearchHistoryTest, FindFilterDialog_SortedList_StoresNewThenAlphabeticalOld)
{
    StartSearchFrame();
    SetHistory({ u"c", u"a", u"b" });
    QStringList listed;
    QString shown;
    script.Then(QStringLiteral("140"), [&](QWidget& dialog) {
        auto* combo = FindControl<QComboBox>(&dialog, 1048);
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        shown = combo->currentText();
        SetComboText(dialog, 1048, QStringLiteral("z"));
        ClickButton(dialog, IDOK);
    });
    FindFilterValues values;
    ASSERT_TRUE(ShowFindFilterDialog(&Frame(), values));
    EXPECT_EQ(
        listed, (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    EXPECT_EQ(shown, QStringLiteral("a"));
    EXPECT_EQ(values.pattern, u"z");
    EXPECT_EQ(History(), (std::vector<std::u16string> { u"z", u"a", u"b", u"c" }));
}

// The pattern being edited comes before the sorted history: "mine" is listed first although "a"
// and "c" sort before it.
TEST_F(SearchHistoryTest, FindFilterDialogEditing_PatternOnTopAndOptionsShown)
{
    StartSearchFrame();
    SetHistory({ u"c", u"a" });
    QString shown;
    QString first;
    bool caseChecked = false;
    bool invertChecked = false;
    script.Then(QStringLiteral("140"), [&](QWidget& dialog) {
        auto* combo = FindControl<QComboBox>(&dialog, 1048);
        shown = combo->currentText();
        first = combo->itemText(0);
        caseChecked = FindControl<QAbstractButton>(&dialog, 1049)->isChecked();
        invertChecked = FindControl<QAbstractButton>(&dialog, 1052)->isChecked();
        ClickButton(dialog, IDOK);
    });
    FindFilterValues values;
    values.pattern = u"mine";
    // Together with the pattern and the two options, this flag describes an existing filter, which
    // the dialog then shows for editing.
    values.hasPattern = true;
    values.caseSensitive = true;
    values.invert = true;
    ASSERT_TRUE(ShowFindFilterDialog(&Frame(), values));
    EXPECT_EQ(shown, QStringLiteral("mine"));
    EXPECT_EQ(first, QStringLiteral("mine"));
    EXPECT_TRUE(caseChecked);
    EXPECT_TRUE(invertChecked);
    EXPECT_TRUE(values.caseSensitive);
    EXPECT_TRUE(values.invert);
    // OK stores the pattern even though nobody retyped it.
    EXPECT_EQ(History().front(), u"mine");
}

} // namespace

namespace {

TEST_F(SearchHistoryTest, EnterInPatternField_ConfirmsLikeOk)
{
    StartInDetail();
    script.Then(QStringLiteral("126"), [](QWidget& dialog) {
        auto* combo = FindControl<QComboBox>(&dialog, 1022);
        combo->setEditText(QStringLiteral("abc"));
        // The key goes to the combo's inner line edit, not to the dialog, so it takes the same way
        // as a real Enter in the field.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    });
    Frame().OnCommand(cmd::Find);
    EXPECT_NE(Frame().Memos().GetSearchEngine(), nullptr);
    // No history was seeded here, so the confirmed pattern is the sole entry.
    EXPECT_EQ(History(), (std::vector<std::u16string> { u"abc" }));
}

// What the person typed is what is searched: the history never completes it, and one
// Enter confirms.
struct TypedPatternCase
{
    const char* name;
    bool quickFilter; // else the search dialog
    // Each stored entry begins with the typed text, ignoring case. An editable combo's usual
    // inline completion would therefore extend "Budg" to the whole entry.
    const char16_t* stored;
    const char* typed;
};

class TypedPatternTest : public SearchHistoryTest,
                         public ::testing::WithParamInterface<TypedPatternCase>
{
};

TEST_P(TypedPatternTest, OneEnter_SearchesExactlyTheTypedText)
{
    const TypedPatternCase& row = GetParam();
    env.WriteHostFile("a.txt", "Abc Budget");
    StartSearchFrame();
    SetHistory({ row.stored });
    QString typed = QString::fromUtf8(row.typed);
    bool closedByOneEnter = false;
    // The asserts in this lambda leave only the lambda, so the test body goes on to its own checks
    // after a failure.
    auto typeAndEnter = [typed, &closedByOneEnter](QWidget& dialog) {
        // The search dialog "126" keeps its pattern in control 1022, the quick filter sheet in
        // 1032.
        auto* combo = FindControl<QComboBox>(&dialog, dialog.objectName() == "126" ? 1022 : 1032);
        ASSERT_NE(combo, nullptr);
        // Selecting everything makes the typed keys replace whatever text the dialog opened with.
        combo->lineEdit()->selectAll();
        combo->lineEdit()->setFocus();
        QTest::keyClicks(combo->lineEdit(), typed);
        // Checked before Enter, so text added by completion is noticed here and not just in the
        // history afterwards.
        EXPECT_EQ(combo->currentText(), typed);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        // If one Enter was not enough, Cancel closes the dialog so that the command can return and
        // the test fails instead of waiting.
        closedByOneEnter = !dialog.isVisible();
        if (!closedByOneEnter)
            ClickButton(dialog, IDCANCEL);
    };
    if (row.quickFilter) {
        SelectInTree("");
        script.Then(QStringLiteral("PropertySheet"), typeAndEnter);
        Frame().OnCommand(cmd::QuickFilter);
    } else {
        SelectInTree("a");
        ActivateDetail();
        script.Then(QStringLiteral("126"), typeAndEnter);
        Frame().OnCommand(cmd::Find);
    }
    EXPECT_TRUE(closedByOneEnter);
    // Stops the test on an empty history, since front() on an empty vector is undefined.
    ASSERT_FALSE(History().empty());
    EXPECT_EQ(History().front(), FromQString(typed));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TypedPatternTest,
    ::testing::Values(TypedPatternCase { "SearchPrefixOfEntry", false, u"A[bc]+c", "A[bc]+" },
        TypedPatternCase { "SearchOtherCase", false, u"budget", "Budg" },
        TypedPatternCase { "QuickFilterPrefixOfEntry", true, u"A[bc]+c", "A[bc]+" },
        TypedPatternCase { "QuickFilterOtherCase", true, u"budget", "Budg" }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
