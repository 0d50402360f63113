// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/PatternAlternatives.h"

#include "search/RegexPattern.h"

#include <gtest/gtest.h>

namespace {

// Checks how a pattern is split at its top-level bars, and that RegexPattern gives one answer
// whether asked for a yes or no or for a position. The first test runs a table of patterns through
// SplitTopLevelAlternatives, where a refusal to split comes back as an empty optional. The second
// compiles each pattern with and without case and compares Contains with SearchForward from offset
// 0 over a set of texts.
struct Row
{
    const char* name;
    const char* pattern;
    std::vector<std::string> branches; // empty: not split
};

TEST(PatternAlternativesTest, SplitsOnlyWhereEveryBranchStandsAlone)
{
    const Row rows[] = {
        { "two branches", "shopping (milk|bread)|budget review",
            { "shopping (milk|bread)", "budget review" } },
        { "three with anchors", "^a|b$|c", { "^a", "b$", "c" } },
        { "empty branch", "a|", { "a", "" } },
        { "escaped bar stays", "a\\|b|c", { "a\\|b", "c" } },
        { "bar in a class stays", "[|x]|y", { "[|x]", "y" } },
        { "nested class", "[[:alpha:]|]|z", { "[[:alpha:]|]", "z" } },
        { "class with escaped bracket", "[\\]|]|q", { "[\\]|]", "q" } },
        { "negated class", "[^|]x|w", { "[^|]x", "w" } },
        { "single branch", "milk", {} },
        { "alternation only inside a group", "(a|b)c", {} },
        { "inline option spans branches", "a(?i)b|c", {} },
        { "look-ahead", "(?=a)b|c", {} },
        { "back-reference", "(a)\\1|b", {} },
        { "named reference", "(a)|\\k<x>", {} },
        { "search-start anchor", "\\Ga|b", {} },
        { "empty class", "[]a]|b", {} },
        { "empty negated class", "[^]a]|b", {} },
        { "unbalanced close", "a)|b", {} },
        { "unbalanced open", "(a|b", {} },
        { "unterminated class", "[a|b", {} },
        { "trailing backslash", "a|b\\", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto split = SplitTopLevelAlternatives(row.pattern);
        // An empty list can stand for a refusal because a split in this table has at least two
        // branches: "a|" expects "a" and an empty string, and so takes the other path.
        if (row.branches.empty()) {
            EXPECT_FALSE(split.has_value());
        } else {
            // Fatal, because the next line dereferences the optional.
            ASSERT_TRUE(split.has_value());
            EXPECT_EQ(*split, row.branches);
        }
    }
}

TEST(PatternAlternativesTest, BranchByBranchAnswerEqualsTheWholePattern)
{
    const char* patterns[] = { "shopping (milk|bread)|budget review", "^b|x$", "a|", "MILK|honey",
        "[|]|q", "n{3}|o+p", "\\|z" };
    const char* texts[] = { "", "budget review", "buy milk", "shopping bread\r\n", "ab\r\nx",
        "line\r\nbudget", "MILK", "a|b", "nnn", "oop", "back\\slash" };
    for (bool ignoreCase : { false, true }) {
        for (const char* pattern : patterns) {
            RegexPattern compiled;
            std::string error;
            ASSERT_TRUE(compiled.Compile(pattern, ignoreCase, error)) << pattern << ": " << error;
            for (const char* text : texts) {
                size_t start = 0, end = 0;
                size_t length = std::char_traits<char>::length(text);
                // The match position is not compared, since Contains has none to report; the two
                // calls must agree on the Outcome alone.
                RegexPattern::Outcome whole = compiled.SearchForward(text, length, 0, start, end);
                EXPECT_EQ(compiled.Contains(text, length), whole)
                    << pattern << " on \"" << text << "\" ignoreCase=" << ignoreCase;
            }
        }
    }
}

} // namespace
