// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/PatternLiterals.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Two table-driven suites check what can be told from the text of a pattern alone.
// RequiredLiteralSet gives strings of which a match must hold at least one, or nothing if none can
// be told; MayMatchLineFeed answers whether a match could hold a line feed, and says true where it
// cannot rule that out. The two suites share the same shape but no state.
struct SetRow
{
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique in the suite
    // and made of letters, digits and underscores.
    const char* name;
    const char* pattern;
    std::vector<std::string> literals; // empty: none can be told
};

class RequiredLiteralSetTest : public ::testing::TestWithParam<SetRow>
{
};

TEST_P(RequiredLiteralSetTest, EveryMatchHoldsOneOfTheLiterals)
{
    std::optional<std::vector<std::string>> set = RequiredLiteralSet(GetParam().pattern, true);
    // A missing set and an empty one both compare equal to an empty row. The order of the literals
    // counts too: they are expected in the order of the pattern.
    EXPECT_EQ(set.value_or(std::vector<std::string> {}), GetParam().literals);
}

INSTANTIATE_TEST_SUITE_P(Rows, RequiredLiteralSetTest,
    ::testing::Values(
        SetRow { "GroupedAlternation", "(Debian|Ubuntu) [0-9]+\\.[0-9]+", { "Debian", "Ubuntu" } },
        SetRow { "TopLevelBranches", "walrus|Quokka|nar+whal", { "walrus", "Quokka", "whal" } },
        SetRow { "LongerRunBeatsGroup", "key(a|b)value", { "value" } },
        SetRow { "TieGoesToFewerLiterals", "(?:foo|bar)baz", { "baz" } },
        SetRow { "NonCapturingGroup", "(?:alpha|beta)x", { "alpha", "beta" } },
        SetRow { "NamedGroup", "(?<kind>alpha|beta)", { "alpha", "beta" } },
        SetRow { "AtomicGroup", "(?>alpha|beta)", { "alpha", "beta" } },
        SetRow { "OptionalGroupIsNotRequired", "(alpha|beta)?x", { "x" } },
        SetRow { "StarredGroupGivesNothing", "(alpha|beta)*", {} },
        SetRow { "IntervalFromZero", "(alpha|beta){0,2}z", { "z" } },
        SetRow { "IntervalFromOne", "(alpha|beta){1,2}", { "alpha", "beta" } },
        SetRow { "PlusKeepsTheGroup", "(alpha|beta)+", { "alpha", "beta" } },
        SetRow { "PlusKeepsItsCharacter", "ab+", { "ab" } },
        SetRow { "LazyPlusKeepsItsCharacter", "ab+?c", { "ab" } },
        SetRow { "PossessivePlusKeepsItsCharacter", "ab++c", { "ab" } },
        SetRow { "StackedOptionalAfterPlus", "ab+??", { "a" } },
        SetRow { "StackedOptionalAfterPlusAlone", "b+??", {} },
        SetRow { "StackedOptionalAfterGroup", "(alpha|beta)+??x", { "x" } },
        SetRow { "LazyGroupStaysRequired", "(alpha|beta)+?x", { "alpha", "beta" } },
        SetRow { "IntervalThenOptional", "(alpha|beta){1,2}??x", { "x" } },
        SetRow { "EmptyBranch", "(alpha|)", {} },
        SetRow { "EmptyBranchBesideARun", "(alpha|)xy", { "xy" } },
        SetRow { "NestedGroups", "((red|green) apple|banana) pie", { " apple", "banana" } },
        SetRow { "BranchWithoutLiteral", "(alpha|[0-9]+)", {} },
        SetRow { "LookAheadConsumesNothing", "abc(?=def)", { "abc" } },
        SetRow { "LookBehindConsumesNothing", "(?<=xy)abc", { "abc" } },
        SetRow { "NegativeLookAround", "(?!alpha)be(?<!z)ta", { "be" } },
        SetRow { "InlineOptionGivesNothing", "(?i)abc", {} },
        SetRow { "BackReferenceEndsRun", "(a)\\1bcd", { "bcd" } },
        SetRow { "NamedBackReference", "(?<w>a)\\k<w>bcd", { "bcd" } },
        SetRow { "DuplicateLiteralsOnce", "cat|dog|cat", { "cat", "dog" } },
        SetRow { "OnlyClasses", "[0-9]+", {} }, SetRow { "Empty", "", {} },
        SetRow { "Unbalanced", "(abc", {} }),
    [](const ::testing::TestParamInfo<SetRow>& row) { return row.param.name; });

struct LineFeedRow
{
    const char* pattern;
    bool mayMatchLineFeed;
};

class MayMatchLineFeedTest : public ::testing::TestWithParam<LineFeedRow>
{
};

TEST_P(MayMatchLineFeedTest, IsTrueUnlessCertain)
{
    // The pattern goes into the message because these rows carry no name.
    EXPECT_EQ(MayMatchLineFeed(GetParam().pattern), GetParam().mayMatchLineFeed)
        << GetParam().pattern;
}

// Ranges are judged by the codes they span: tab to carriage return is 9 to 13 and takes in the
// line feed, 10, while space to tilde does not. Some answers are true out of caution, such as
// "a\Sb", and the unfinished patterns "a\" and "[ab" also expect true.
INSTANTIATE_TEST_SUITE_P(Rows, MayMatchLineFeedTest,
    ::testing::Values(LineFeedRow { "abc", false }, LineFeedRow { "a.b", false },
        LineFeedRow { "^a$", false }, LineFeedRow { "a\\db\\w\\h", false },
        LineFeedRow { "(?:a|b)c(?=d)(?<!e)", false }, LineFeedRow { "(a)\\1", false },
        LineFeedRow { "[[:alpha:]]+x", false }, LineFeedRow { "a[ -~]", false },
        LineFeedRow { "[a-z\\t]", false }, LineFeedRow { "a\\sb", true },
        LineFeedRow { "a\\Sb", true }, LineFeedRow { "a\\Wb", true }, LineFeedRow { "a\\Db", true },
        LineFeedRow { "a\\nb", true }, LineFeedRow { "a\nb", true }, LineFeedRow { "a[^x]b", true },
        LineFeedRow { "a[\\t-\\r]", true }, LineFeedRow { "a[\\x00-\\x7f]", true },
        LineFeedRow { "a[\t-\r]", true }, LineFeedRow { "[[:space:]]", true },
        LineFeedRow { "[a[^b]]", true }, LineFeedRow { "(?m)a.b", true },
        LineFeedRow { "a\\z", true }, LineFeedRow { "\\G(abc|xyz)", true },
        LineFeedRow { "a\\Z", true }, LineFeedRow { "\\12", true }, LineFeedRow { "\\x0a", true },
        LineFeedRow { "a\\R", true }, LineFeedRow { "\\p{Any}", true }, LineFeedRow { "a\\", true },
        LineFeedRow { "[ab", true }));

} // namespace
