// SPDX-License-Identifier: GPL-3.0-or-later
// The combo-box side of the stored histories.
#include <QComboBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/Property.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"
#include "ui/settings/HistoryCombo.h"

namespace {

// Fills combo boxes from stored histories, saves a new entry and reads the store back. The tests
// put a list into the settings with SaveStringList, newest first, load it into a combo box and
// pass that combo box to SaveHistory with the new entry. SaveHistory takes the older entries from
// the combo box, so LoadHistory has to run on it first. The one-argument LoadHistory reads the
// stored list itself and shows what was really saved.
class HistoryComboTest : public ::testing::Test
{
protected:
    static QStringList Entries(const QComboBox& combo)
    {
        QStringList entries;
        for (int i = 0; i < combo.count(); ++i)
            entries << combo.itemText(i);
        return entries;
    }

    TestEnvironment env;
};

TEST_F(HistoryComboTest, Unsorted_ShowsNewestFirstAndSelectsIt)
{
    ASSERT_TRUE(SaveStringList(u"SearchHistory", { u"b", u"a" }));
    QComboBox combo;
    combo.setEditable(true);
    LoadHistory(combo, u"SearchHistory");
    EXPECT_EQ(Entries(combo), (QStringList { "b", "a" }));
    EXPECT_EQ(combo.currentText(), QStringLiteral("b"));
}

TEST_F(HistoryComboTest, UsedAgainInOtherCase_MovesToTheFrontOnce)
{
    ASSERT_TRUE(SaveStringList(u"SearchHistory", { u"b", u"a" }));
    QComboBox combo;
    combo.setEditable(true);
    LoadHistory(combo, u"SearchHistory");
    // "A" equals the stored "a" apart from case, so the old spelling is dropped and the new one
    // goes to the front.
    ASSERT_TRUE(SaveHistory(combo, u"SearchHistory", u"A", kSearchHistoryMax));
    EXPECT_EQ(LoadHistory(u"SearchHistory"), (std::vector<std::u16string> { u"A", u"b" }));
}

TEST_F(HistoryComboTest, Sorted_OrdersIgnoringCaseAndSavesInThatOrder)
{
    ASSERT_TRUE(SaveStringList(u"SearchHistory", { u"delta", u"Bravo", u"alpha", u"charlie" }));
    QComboBox combo;
    combo.setEditable(true);
    // Sorting is set before loading, so the entries come in ordered by name and "alpha" is
    // selected, not the newest entry "delta".
    SetComboSorted(combo, true);
    LoadHistory(combo, u"SearchHistory");
    EXPECT_EQ(Entries(combo), (QStringList { "alpha", "Bravo", "charlie", "delta" }));
    EXPECT_EQ(combo.currentText(), QStringLiteral("alpha"));
    ASSERT_TRUE(SaveHistory(combo, u"SearchHistory", u"echo", 2));
    // The maximum of 2 counts the older entries, so three are stored. They are taken in the order
    // of the combo box, so "delta" is lost although it was the newest.
    EXPECT_EQ(LoadHistory(u"SearchHistory"),
        (std::vector<std::u16string> { u"echo", u"alpha", u"Bravo" }));
}

TEST_F(HistoryComboTest, EmptyEntry_LeavesTheStoredHistory)
{
    ASSERT_TRUE(SaveStringList(u"TopDirHistory", { u"\\x" }));
    QComboBox combo;
    LoadHistory(combo, u"TopDirHistory");
    // An empty entry counts as success but writes nothing, so callers need not test for it.
    EXPECT_TRUE(SaveHistory(combo, u"TopDirHistory", u"", kTopDirHistoryMax));
    EXPECT_EQ(LoadHistory(u"TopDirHistory"), std::vector<std::u16string> { u"\\x" });
}

TEST_F(HistoryComboTest, MissingHistory_LeavesTheEditFieldEmpty)
{
    QComboBox combo;
    combo.setEditable(true);
    LoadHistory(combo, u"TopDirHistory");
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.currentText().isEmpty());
}

TEST_F(HistoryComboTest, FullHistory_DropsTheOldestBeyondTheMaximum)
{
    std::vector<std::u16string> stored;
    // Stores the nine entries "a" to "i", one more than the maximum of 8.
    for (char16_t c = u'a'; c < u'a' + 9; ++c)
        stored.push_back(std::u16string(1, c));
    ASSERT_TRUE(SaveStringList(u"TopDirHistory", stored));
    QComboBox combo;
    LoadHistory(combo, u"TopDirHistory");
    ASSERT_TRUE(SaveHistory(combo, u"TopDirHistory", u"new", kTopDirHistoryMax));
    std::vector<std::u16string> saved = LoadHistory(u"TopDirHistory");
    ASSERT_EQ(saved.size(), 9u);
    EXPECT_EQ(saved.front(), u"new");
    // Eight older entries are kept behind the new one, so "i" falls out and nine remain.
    EXPECT_EQ(saved.back(), u"h");
    // The search ignores case. Index 2 also shows that saving did not put "new" into the combo
    // box, or "c" would now be at 3.
    EXPECT_EQ(FindComboStringExact(combo, QStringLiteral("C")), 2);
    EXPECT_EQ(FindComboStringExact(combo, QStringLiteral("zz")), -1);
}

// Eight stored root folders "a".."h" (or nine, "a".."i"), then a new one saved with the
// page's maximum of 8.
struct MergeRow
{
    const char* name;
    int stored;
    std::u16string entry;
    // The whole stored list after saving, newest first.
    std::vector<std::u16string> expected;
};
VELLU_PRINTABLE_ROW(MergeRow)

class HistoryMergeTest : public HistoryComboTest, public ::testing::WithParamInterface<MergeRow>
{
};

TEST_P(HistoryMergeTest, SavedEntry_GoesFirstAndAppearsOnce)
{
    const MergeRow& row = GetParam();
    std::vector<std::u16string> stored;
    for (int i = 0; i < row.stored; ++i)
        stored.push_back(std::u16string(1, char16_t(u'a' + i)));
    ASSERT_TRUE(SaveStringList(u"TopDirHistory", stored));
    QComboBox combo;
    combo.setEditable(true);
    LoadHistory(combo, u"TopDirHistory");
    ASSERT_TRUE(SaveHistory(combo, u"TopDirHistory", row.entry, kTopDirHistoryMax));
    EXPECT_EQ(LoadHistory(u"TopDirHistory"), row.expected);
}

// A new entry goes in front of the eight older ones, which makes nine. "D" replaces the stored
// "d", so eight remain. "I" replaces the ninth entry "i", so the eight others all fit behind it.
INSTANTIATE_TEST_SUITE_P(Rows, HistoryMergeTest,
    ::testing::Values(MergeRow { "EightAndANewOne_StoresNine", 8, u"new",
                          { u"new", u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h" } },
        MergeRow { "PresentAtIndexThreeInOtherCase_StoresEight", 8, u"D",
            { u"D", u"a", u"b", u"c", u"e", u"f", u"g", u"h" } },
        MergeRow { "EqualToTheNinth_StoresItOnceFirst", 9, u"I",
            { u"I", u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h" } },
        MergeRow { "EqualToTheNewest_KeepsTheOrder", 3, u"a", { u"a", u"b", u"c" } }),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
