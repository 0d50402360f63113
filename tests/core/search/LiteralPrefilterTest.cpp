// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/LiteralPrefilter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "search/RegexPattern.h"

namespace {

// Checks how literal strings that a match must contain are taken from a pattern and used to rule
// out texts without running the engine. The tests build up from RequiredLiteral, which reads one
// pattern, to LiteralPrefilter, which keeps a literal for each branch and scans text for them, and
// on to RegexPattern::Contains. At that last level the expected answer comes from SearchForward on
// the same compiled pattern. One rule runs through them: the filter may let a text through that
// does not match, but must not turn away one that does.
struct LiteralRow
{
    const char* name;
    const char* pattern;
    const char* literal; // "" = none can be told
};

class RequiredLiteralTest : public ::testing::TestWithParam<LiteralRow>
{
};

TEST_P(RequiredLiteralTest, IsTheLongestUnquantifiedRunOrNone)
{
    EXPECT_EQ(RequiredLiteral(GetParam().pattern, true), GetParam().literal);
}

// The literal is the longest run of plain characters left once quantified ones are dropped. In
// "colou?r" the "?" takes the "u", which leaves "colo" and "r", so "colo" wins. In "key(a|b)value"
// the group parts "key" from "value" and the longer one is kept. Escapes are undone, so "a\.b\(c"
// gives "a.b(c". A quantifier after a character of several bytes drops all of its bytes, as in
// "caf" followed by an optional accented letter. An empty result means that no literal may be
// relied on.
INSTANTIATE_TEST_SUITE_P(Rows, RequiredLiteralTest,
    ::testing::Values(LiteralRow { "Plain", "budget", "budget" },
        LiteralRow { "Phrase", "Harbor Lights", "Harbor Lights" },
        LiteralRow { "QuantifierTakesTheLastCharacter", "colou?r", "colo" },
        LiteralRow { "StarAfterRun", "abcd*e", "abc" },
        LiteralRow { "PlusKeepsNothingOfItsCharacter", "ab+", "a" },
        LiteralRow { "IntervalIsAQuantifier", "xyz{2,3}w", "xy" },
        LiteralRow { "ClassSplitsRuns", "ab[0-9]cde", "cde" },
        LiteralRow { "ClassWithBracketInside", "a[]]bc", "" },
        LiteralRow { "NestedClass", "[[:alpha:]]+ word", " word" },
        LiteralRow { "GroupSplitsRuns", "key(a|b)value", "value" },
        LiteralRow { "EscapedPunctuationIsLiteral", "a\\.b\\(c", "a.b(c" },
        LiteralRow { "ClassEscapeSplits", "foo\\d+barbaz", "barbaz" },
        LiteralRow { "HexEscapeGivesNothing", "a\\x41bc", "" },
        LiteralRow { "BackReferenceGivesNothing", "(a)\\1", "" },
        LiteralRow { "InlineOptionGivesNothing", "(?i)abc", "" },
        LiteralRow { "LookAheadGivesNothing", "abc(?=d)", "" },
        LiteralRow { "TopLevelBarGivesNothing", "abc|def", "" },
        LiteralRow { "UnbalancedGivesNothing", "abc)", "" },
        LiteralRow { "LiteralBraceGivesNothing", "a{b", "" },
        LiteralRow { "AnchorsSplit", "^start.*end$", "start" },
        LiteralRow { "OnlyClasses", "[a-z]+\\s[0-9]", "" },
        LiteralRow { "Utf8CharacterGoesWhole", "caf\xc3\xa9?s", "caf" },
        LiteralRow { "Utf8Run", "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac" },
        LiteralRow { "Empty", "", "" }),
    [](const ::testing::TestParamInfo<LiteralRow>& row) { return row.param.name; });

TEST(RequiredLiteralTest, DoubleByteCodePage_OnlyAllAsciiPatterns)
{
    // A Shift_JIS trail byte may look like "\" or "|": such patterns give nothing.
    EXPECT_EQ(RequiredLiteral("\x95\x5c"
                              "abc",
                  false),
        "");
    // Without bytes above 0x7F there are no trail bytes to mistake, so the pattern still gives its
    // literal.
    EXPECT_EQ(RequiredLiteral("abc", false), "abc");
}

TEST(LiteralPrefilterTest, Alternation_NeedsALiteralInEveryBranch)
{
    LiteralPrefilter filter;
    ASSERT_TRUE(filter.Init("walrus|Quokka|nar+whal", true, true));
    // With case ignored the literals are kept in lower case. The third branch splits at "r+" into
    // "na" and "whal", and the longer part is taken.
    EXPECT_EQ(filter.Literals(), (std::vector<std::string> { "walrus", "quokka", "whal" }));
    // A text could match through the second branch without holding "walrus", so one branch without
    // a literal spoils the whole filter. The same object is used again to show that a failed Init
    // leaves nothing of the earlier literals: it becomes inactive and lets any text through.
    EXPECT_FALSE(filter.Init("walrus|[a-z]+", false, true));
    EXPECT_FALSE(filter.IsActive());
    EXPECT_TRUE(filter.MayMatch("anything", 8));
}

TEST(LiteralPrefilterTest, IgnoreCase_FoldsAsciiOnlyAcrossBlockBoundaries)
{
    LiteralPrefilter filter;
    ASSERT_TRUE(filter.Init("Harbor Lights", true, true));
    // Long enough for two full 16 KB blocks and part of a third.
    std::string text(40000, 'x');
    EXPECT_FALSE(filter.MayMatch(text.data(), text.size()));
    // Straddling the first 16 KB block boundary.
    text.replace(16384 - 5, 13, "hARBOR LIGHTS");
    EXPECT_TRUE(filter.MayMatch(text.data(), text.size()));
    // Only A-Z fold: a Latin-1 capital is another byte.
    ASSERT_TRUE(filter.Init("\xc3\xa9t\xc3\xa9", true, true));
    EXPECT_FALSE(filter.MayMatch("\xc3\x89T\xc3\x89", 6));
    // The ASCII "T" folds to "t", while the bytes of the accented letters match as they stand.
    EXPECT_TRUE(filter.MayMatch("\xc3\xa9T\xc3\xa9", 6));
}

// Texts shorter and longer than the sixteen bytes folded at a time, the literal at every
// offset; bytes just outside A-Z, and their high-bit twins, never fold into it.
TEST(LiteralPrefilterTest, IgnoreCase_FindsTheLiteralAtEveryOffset)
{
    LiteralPrefilter filter;
    ASSERT_TRUE(filter.Init("hArbor", true, true));
    // "@", "[", "`" and "{" are the neighbours of the two letter ranges, and 0xC1, 0xC8 and 0xE1
    // are "A", "H" and "a" with the high bit set. "HARBO" is followed by "@" when the filler
    // repeats, so the word is never completed by the filler itself.
    const std::string filler = "@[\xc1\xc8\xe1`{HARBO";
    for (size_t length = 0; length <= 50; ++length) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += filler[i % filler.size()];
        EXPECT_FALSE(filter.MayMatch(text.data(), text.size())) << length;
        // Lengths up to 50 give as many as three blocks of sixteen and a tail. Moving the word one
        // byte at a time puts it inside a block, across two blocks and in the tail.
        for (size_t at = 0; at + 6 <= length; ++at) {
            std::string with = text;
            with.replace(at, 6, at % 2 ? "HARBOR" : "haRBor");
            EXPECT_TRUE(filter.MayMatch(with.data(), with.size())) << length << " at " << at;
            // One byte off the letter range in its place: no match.
            with[at + 3] = char('B' + 0x80);
            EXPECT_FALSE(filter.MayMatch(with.data(), with.size())) << length << " at " << at;
        }
    }
}

// The filter only ever answers "cannot match" when the engine agrees.
struct AgreementRow
{
    const char* pattern;
    bool ignoreCase;
};

class PrefilterAgreesWithEngine : public ::testing::TestWithParam<AgreementRow>
{
};

TEST_P(PrefilterAgreesWithEngine, OnEveryText)
{
    // Some texts hold the literal and still do not match. "nawhal" contains "whal" but lacks the
    // "r" that "nar+whal" asks for, and "xyw" contains "xy" but no "z". The engine has to settle
    // these.
    const std::vector<std::string> texts = { "", "budget", "The BUDGET review", "colour", "color",
        "colr", "abcdde", "abce", "key1value", "keybvalue", "a.b(c", "foo12barbaz",
        "Harbor\r\nLights", "harbor lights", "walrus", "QUOKKA", "narrrwhal", "nawhal", "xyzzw",
        "xyw", "start and end", "caf\xc3\xa9s", "cafs", "cafe" };
    const AgreementRow& row = GetParam();
    RegexPattern filtered;
    std::string error;
    ASSERT_TRUE(filtered.Compile(row.pattern, row.ignoreCase, error)) << error;
    for (const std::string& text : texts) {
        size_t start = 0, end = 0;
        RegexPattern::Outcome engine
            = filtered.SearchForward(text.c_str(), text.size(), 0, start, end);
        // Both answers come from one object, so a literal wrongly held to be required would show
        // as NotFound from Contains where the search finds a match.
        EXPECT_EQ(filtered.Contains(text.c_str(), text.size()), engine)
            << row.pattern << " on \"" << text << "\"";
    }
}

// The rows carry no name, so the cases are numbered by their position here.
INSTANTIATE_TEST_SUITE_P(Rows, PrefilterAgreesWithEngine,
    ::testing::Values(AgreementRow { "budget", false }, AgreementRow { "budget", true },
        AgreementRow { "colou?r", false }, AgreementRow { "abcd*e", false },
        AgreementRow { "key(1|b)value", false }, AgreementRow { "a\\.b\\(c", false },
        AgreementRow { "foo\\d+barbaz", false }, AgreementRow { "Harbor\\s+Lights", true },
        AgreementRow { "walrus|quokka|nar+whal", true }, AgreementRow { "xyz{2,3}w", false },
        AgreementRow { "^start.*end$", false }, AgreementRow { "caf\xc3\xa9?s", false },
        AgreementRow { "CAF", true }));

TEST(LiteralPrefilterTest, GroupedAlternation_GivesItsLiteralsFoldedAndSearchesLines)
{
    LiteralPrefilter filter;
    ASSERT_TRUE(filter.Init("(Debian|Ubuntu) [0-9]+", true, true));
    EXPECT_EQ(filter.Literals(), (std::vector<std::string> { "debian", "ubuntu" }));
    EXPECT_TRUE(filter.WithinLines());
    // Each line holds all but the last letter of a literal, and parts of two literals do not add
    // up to one.
    EXPECT_FALSE(filter.MayMatch("debia\nubunt", 11));
    EXPECT_TRUE(filter.MayMatch("an UBUNTU 2", 11));
}

// Contains answers as a search of the whole text does, for patterns the line-by-line
// search takes and for those it leaves to the engine: anchors, look-behind across a line
// end, the end of the text, back-references, CR LF lines.
TEST(LiteralPrefilterTest, ContainsAgreesWithTheWholeTextSearch)
{
    const std::vector<std::string> texts
        = { "", "Debian 12.1", "Ubuntu\n22.04", "intro\r\nDebian 3.0\r\n", "Debian\nUbuntu 1\n.2",
              "x\nDebian 1.2", "Debian 1.", "abc\n", "abc", "zz abc\nabc", "xyabc", "xy\nabc",
              "cat cat", "cat\ncat", "one cat\r\ndog dog", "struct foo {\n", "struct\nfoo {",
              "end alpha", "alpha\nend", "line\n\n\nalpha beta", "end\nalpha" };
    // Several pairs come out wrong if a line is judged alone. "(?<=y\n)abc" needs the line before
    // it in "xy\nabc", "(cat|dog)\s\1" matches across the line end in "cat\ncat", and
    // "\A(alpha|line)" must not take the second line of "end\nalpha" for the start of the text.
    // "abc\z" and "abc\Z" differ on "abc\n", where only the second accepts the final line feed.
    const std::vector<std::pair<const char*, bool>> patterns
        = { { "(Debian|Ubuntu) [0-9]+\\.[0-9]+", false }, { "(debian|ubuntu) [0-9]+", true },
              { "^abc$", false }, { "^(abc|xyz)", false }, { "(?<=xy)abc", false },
              { "(?<=y\\n)abc", false }, { "abc\\z", false }, { "abc\\Z", false },
              { "abc$", false }, { " (cat|dog) \\1", false }, { "(cat|dog)\\s\\1", false },
              { "(struct|union) [a-z]+ \\{", false }, { "(alpha|beta)(?!\\n)", false },
              { "(alpha|beta)$", false }, { "\\A(alpha|line)", false },
              { "\\G(alpha|line)", false }, { "(end|alpha)\\b", true },
              { "(beta|alpha).+", false } };
    for (const auto& [pattern, ignoreCase] : patterns) {
        RegexPattern regex;
        std::string error;
        ASSERT_TRUE(regex.Compile(pattern, ignoreCase, error)) << pattern << ": " << error;
        for (const std::string& text : texts) {
            size_t start = 0, end = 0;
            RegexPattern::Outcome whole
                = regex.SearchForward(text.c_str(), text.size(), 0, start, end);
            EXPECT_EQ(regex.Contains(text.c_str(), text.size()), whole)
                << pattern << " on \"" << text << "\"";
        }
    }
}

} // namespace
