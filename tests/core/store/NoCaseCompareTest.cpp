// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "store/NoCaseCompare.h"
#include "support/PrintRow.h"
#include "support/TestStrings.h"

namespace {

// Checks the case-blind comparison and equality helpers against one table of string pairs. Each
// pair is compared in both directions, so a result that is not antisymmetric fails, and equality
// must agree with order zero. A separate test covers the variant that folds ASCII alone.
struct CompareRow
{
    const char* name;
    const char16_t* a;
    const char16_t* b;
    int order; // -1, 0, 1
};
VELLU_PRINTABLE_ROW(CompareRow)

class NoCaseCompareTest : public ::testing::TestWithParam<CompareRow>
{
};

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST_P(NoCaseCompareTest, OrdersByFoldedUnits)
{
    EXPECT_EQ(Sign(CompareNoCase(GetParam().a, GetParam().b)), GetParam().order);
    EXPECT_EQ(Sign(CompareNoCase(GetParam().b, GetParam().a)), -GetParam().order);
    EXPECT_EQ(EqualsNoCase(GetParam().a, GetParam().b), GetParam().order == 0);
}

// The underscore row fixes the folding direction: '_' is 0x5F and sorts before 'a' (0x61), but
// would sort after 'A' (0x41). The surrogate row orders by UTF-16 units: U+1F600 starts with
// 0xD83D, below 0xFFFD, although its code point is higher.
const CompareRow kRows[] = {
    { "AsciiCase", u"Plan.TXT", u"plan.txt", 0 },
    { "LatinAccentCase", u"\u00c9T\u00c9", u"\u00e9t\u00e9", 0 },
    { "CyrillicCase", u"\u0414\u043e\u043c", u"\u0434\u041e\u041c", 0 },
    { "GreekCase", u"\u03a3", u"\u03c3", 0 },
    { "PrefixFirst", u"plan", u"plan(1)", -1 },
    { "UnderscoreBeforeLetters", u"_a", u"A", -1 },
    { "LettersBeforeLatin1", u"zebra", u"\u00e9t\u00e9", -1 },
    { "DigitsBeforeLetters", u"9", u"a", -1 },
    { "SurrogatesCompareAsUnits", u"\U0001F600", u"\uFFFD", -1 },
    { "Empty", u"", u"", 0 },
};
INSTANTIATE_TEST_SUITE_P(Pairs, NoCaseCompareTest, ::testing::ValuesIn(kRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NoCaseCompareAsciiTest, FoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(EqualsAsciiNoCase(u".TXT", u".txt"));
    EXPECT_FALSE(EqualsAsciiNoCase(u"\u00c9", u"\u00e9"));
    EXPECT_FALSE(EqualsAsciiNoCase(u".txt", u".tx"));
}

} // namespace
