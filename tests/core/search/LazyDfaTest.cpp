// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/LazyDfa.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/RegexPattern.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"

namespace {

// The first-byte lengths of UTF-8 as a decoder that does not validate reads them.
CharLengths Utf8Lengths()
{
    // Bytes 0x80 to 0xBF and 0xF8 up count as one byte, so a stray trail byte is a character of
    // its own. 0xC3 gives 2 whatever follows it, even a line feed.
    CharLengths lengths {};
    for (unsigned b = 0; b < 256; ++b)
        lengths[b] = b >= 0xF0 && b < 0xF8 ? 4
            : b >= 0xE0 && b < 0xF0        ? 3
            : b >= 0xC0 && b < 0xE0        ? 2
                                           : 1;
    return lengths;
}

// One pattern with the answer LazyDfa::Init must give for it. A refused pattern must still compile
// in the engine, since each row is run through RegexPattern too.
struct DfaRow
{
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits and underscores.
    const char* name;
    const char* pattern;
    bool ignoreCase;
    bool taken; // whether the automaton reads the pattern (else the engine alone answers)
};
VELLU_PRINTABLE_ROW(DfaRow)

std::string LongLines()
{
    // Three lines of 200, 100 and 50 bytes, the last without a line feed. Only the middle one has
    // digits, so a scan has to pass a long run before it meets them.
    std::string text(200, 'z');
    text.append(1, '\n').append(100, '9').append(1, '\n').append(50, 'x');
    return text;
}

// Texts with the traps of a line filter: empty lines and texts, a last line without a
// line feed, CR LF, characters of several bytes, and ill-formed UTF-8 whose first bytes
// swallow a line feed or an ASCII letter.
const std::vector<std::string>& Texts()
{
    // Built once and shared by the rows. Some literals are cut in two because a hex escape takes
    // every hex digit after it: "\xe1" followed directly by "bc" would be read as one escape. In
    // "a\xc3\nc" the byte 0xC3 announces two bytes and so takes the line feed with it; in
    // "x\xe6\x97\n\xa5y" 0xE6 announces three and the line feed is the third.
    static const std::vector<std::string> texts = {
        "",
        "\n",
        "\n\n",
        "abc\n",
        "12345",
        "x\n12345\n",
        "123\r\n",
        "12a\n34\n",
        "on 2024-01-02\r\n",
        "2024-1-02 and 2024-01-0",
        "version 1.2.3.",
        "v 1.2\n.3",
        "struct foo_bar {",
        "struct\nfoo {",
        "  union u {\r\n",
        "#include <sys/types.h>\n",
        "#include \"local.h\"\n#include <stdio.h>",
        " #include <x.h>",
        "caf\xc3\xa9 au lait",
        "caf\xc3\xa8\n",
        "caf\xc3\x41",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
        "x\xe6\x97\n\xa5y",
        "\xc3\n1",
        "a\xc3\nc",
        "ab\xc3\ncd",
        "a\xc3\ncd",
        "caf\xc3\xa8 a\xc3\nc",
        "\xc1\x41 \xc1\x81",
        "\xe1"
        "bc\n\xb1"
        "2345\n123\r*",
        "x\n\xb1\xb2"
        "2\n\xb1",
        "abbbc ababcc abcabc",
        "aab",
        "xabab",
        "b",
        "]-]x -b ab a-z",
        "colour\r\ncolor\n",
        "cdabe",
        "HeLLo wOrld",
        "Bx",
        "user@host",
        "\xff\xfe\n\xf0\x9f\x98\x80!",
        "$HOME and $PATH",
        "tab\there\r",
        "a line long enough to be skipped sixteen bytes at a time, then 1999-12-31 at its end",
        LongLines(),
    };
    return texts;
}

class DfaAgreesWithEngine : public ::testing::TestWithParam<DfaRow>
{
protected:
    TestEnvironment env; // UTF-8
};

// The automaton's lines are a filter: the answer stays the engine's over the whole text.
TEST_P(DfaAgreesWithEngine, OnEveryText)
{
    const DfaRow& row = GetParam();
    LazyDfa dfa;
    // This automaton is asked only whether it takes the pattern. The answers below are compared
    // through RegexPattern, which is compiled separately.
    EXPECT_EQ(dfa.Init(row.pattern, row.ignoreCase, Utf8Lengths()), row.taken) << row.pattern;
    RegexPattern regex;
    std::string error;
    ASSERT_TRUE(regex.Compile(row.pattern, row.ignoreCase, error)) << row.pattern << ": " << error;
    for (const std::string& text : Texts()) {
        size_t start = 0, end = 0;
        // The reference answer is a plain search of the whole text from offset 0. Only the
        // outcomes are compared; start and end are filled in but not checked.
        RegexPattern::Outcome whole = regex.SearchForward(text.data(), text.size(), 0, start, end);
        EXPECT_EQ(regex.Contains(text.data(), text.size()), whole)
            << row.pattern << " on \"" << text << "\"";
    }
}

// The last field tells the taken patterns from the refused ones. Among the refused, "\n", "\s" and
// "[^a]" can each match a line feed, which a filter that reads line by line cannot follow.
// Look-around, back-references, word boundaries, possessive and atomic groups are refused as well,
// while "." is taken because it stops at a line end. The lambda at the end names each case after
// its row.
INSTANTIATE_TEST_SUITE_P(Rows, DfaAgreesWithEngine,
    ::testing::Values(DfaRow { "LineOfDigits", "^[0-9]+$", false, true },
        DfaRow { "Dates", "[0-9]{4}-[0-9]{2}-[0-9]{2}", false, true },
        DfaRow { "Versions", "[0-9]+\\.[0-9]+\\.[0-9]+", false, true },
        DfaRow { "GroupedWords", "(struct|union|enum) [a-z_]+ \\{", false, true },
        DfaRow { "AnchoredInclude", "^#include <[a-z/]+\\.h>", false, true },
        DfaRow { "Empty", "", false, true }, DfaRow { "EmptyLine", "^$", false, true },
        DfaRow { "EndThenStart", "$^", false, true },
        DfaRow { "RepeatedNoTimes", "a{0}", false, true },
        DfaRow { "RepeatedNoTimesBeforeLiteral", "x{0}y", false, true },
        DfaRow { "NestedRepeats", "((ab)*c+){2,3}", false, true },
        DfaRow { "StarOfStar", "(a*)*b", false, true },
        DfaRow { "EmptyBranch", "zq|", false, true },
        DfaRow { "ClassWithBracketAndDash", "[\\]-]+x", false, true },
        DfaRow { "DashFirst", "[-a]b", false, true }, DfaRow { "DashLast", "[a-]b", false, true },
        DfaRow { "EscapedDash", "[a\\-z]", false, true },
        DfaRow { "NonAsciiInClass", "caf[\xc3\xa9\xc3\xa8]", false, true },
        DfaRow { "RangeIntoNonAscii", "caf[a-\xc3\xbf]", false, true },
        DfaRow { "Utf8Literal", "\xe6\x97\xa5\xe6\x9c\xac", false, true },
        DfaRow { "DotAroundNonAscii", "f.\\s?", false, false },
        DfaRow { "StartAfterTrailBytes", "^2", false, true },
        DfaRow { "DotsOfALine", "^...$", false, true }, DfaRow { "DotDot", "a.c", false, true },
        DfaRow { "QuantifiedNonAscii", "\xc3\xa9+", false, true },
        DfaRow { "WordClass", "\\w+@\\w+", false, true },
        DfaRow { "CarriageReturnAtEnd", "\\r$", false, true },
        DfaRow { "OptionalThenEnd", "colou?r$", false, true },
        DfaRow { "Lazy", "(?:ab|cd)+?e", false, true },
        DfaRow { "ExactThenQuestion", "a{2}?b", false, true },
        DfaRow { "ExactThenQuestionAfterLiteral", "b(ab){2}?", false, true },
        DfaRow { "ReversedIntervalRefused", "((ab)*c+){4,3}?", false, false },
        DfaRow { "ReversedInterval", "x(ab){3,2}", false, false },
        DfaRow { "NamedGroup", "(?<y>ab)c", false, true },
        DfaRow { "IgnoreCase", "hello world", true, true },
        DfaRow { "IgnoreCaseClass", "[a-c]x", true, true },
        DfaRow { "PosixClass", "[[:digit:]]+\\.", false, true },
        DfaRow { "ShellVariable", "\\$[A-Z_]{3,}", false, true },
        DfaRow { "Interval", "b{2,}c", false, true },
        DfaRow { "UpToInterval", "^a{,2}b", false, true },
        DfaRow { "LiteralsThenDot", "ab.c", false, true },
        DfaRow { "DotThenLiterals", "a.cd", false, true },
        DfaRow { "WideClassOrDot", "caf[\xc3\xa9]|a.c", false, true },
        DfaRow { "LookAheadAfterDotRefused", "ab.c(?!x)", false, false },
        DfaRow { "LookAheadBeforeLiteralsRefused", "a.cd(?!x)", false, false },
        DfaRow { "BackReferenceRefused", "(ab|b)\\1", false, false },
        DfaRow { "LookBehindRefused", "(?<=a)b", false, false },
        DfaRow { "WordBoundaryRefused", "\\bab", false, false },
        DfaRow { "PossessiveRefused", "a*+b", false, false },
        DfaRow { "AtomicRefused", "(?>a+)b", false, false },
        DfaRow { "NegatedClassRefused", "[^a]b", false, false },
        DfaRow { "InlineOptionRefused", "(?i)abc", false, false },
        DfaRow { "LineFeedRefused", "a\\nb", false, false },
        DfaRow { "SpaceClassRefused", "c\\s+c", false, false }),
    [](const ::testing::TestParamInfo<DfaRow>& row) { return row.param.name; });

// A single-byte code page: every byte is a character, "." and wide classes take the
// bytes from 0x80 up one at a time.
TEST(LazyDfaTest, SingleByteCodePage_AgreesWithTheEngine)
{
    TestEnvironment env;
    // The code page is set before the patterns are compiled, so that they and the texts are read
    // as single bytes.
    env.SetCodePage("CP1252");
    // These bytes mean something else in UTF-8, where 0xE9 would announce three bytes. Here it is
    // a whole character, and in "\xc3\n1" the line feed stays a line end instead of being
    // swallowed. The "b" after "\xff" stands in its own literal because it is a hex digit.
    const std::vector<std::string> texts = { "caf\xe9", "caf\xe8\n", "cafe", "\xe9\xe9\n\xe9",
        "a\xff"
        "b",
        "\xc3\n1" };
    for (const char* pattern : { "caf[\xe9\xe8]", "^.\\w$", "a.b", "\xe9+$", "[a-\xff]{2}" }) {
        RegexPattern regex;
        std::string error;
        ASSERT_TRUE(regex.Compile(pattern, false, error)) << pattern << ": " << error;
        for (const std::string& text : texts) {
            size_t start = 0, end = 0;
            // No outcome is written down for the pairs; the whole-text search supplies the
            // expected one.
            EXPECT_EQ(regex.Contains(text.data(), text.size()),
                regex.SearchForward(text.data(), text.size(), 0, start, end))
                << pattern << " on \"" << text << "\"";
        }
    }
}

// Gives runs of 10 to 49 letters "a" or "b", each closed by one separator: "c" six times in seven,
// otherwise a line feed. The text ends with a separator and may exceed the wanted size by up to 49
// bytes, because the last run is always completed.
std::string RandomLines(size_t bytes, unsigned seed)
{
    // The standard fixes the output of mt19937 for a seed, and the remainders are taken directly
    // rather than through a distribution, so a seed gives the same text on every platform.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < bytes) {
        size_t line = 10 + random() % 40;
        for (size_t k = 0; k < line; ++k)
            text += random() % 2 ? 'a' : 'b';
        text += random() % 7 ? 'c' : '\n';
    }
    return text;
}

// The sixteenth byte from the end must be an "a": the automaton needs 2^16 states, more
// than its cache holds. It empties the cache when full and keeps its answers exact.
TEST(LazyDfaTest, StateExplosion_KeepsTheCacheBoundedAndStillAgrees)
{
    TestEnvironment env;
    const char* pattern = "(a|b)*a(a|b){15}";
    LazyDfaLimits limits;
    // Small enough that the states this pattern needs cannot all stay cached.
    limits.cacheBytes = 64 * 1024;
    limits.bytesPerState = 0; // never gives up
    LazyDfa dfa;
    ASSERT_TRUE(dfa.Init(pattern, false, Utf8Lengths(), limits));
    RegexPattern regex;
    std::string error;
    ASSERT_TRUE(regex.Compile(pattern, false, error)) << error;

    std::string text = RandomLines(400'000, 7);
    size_t lines = 0, matching = 0;
    // Each round scans one run of letters, from its first letter up to the next separator. The
    // pattern can match neither "c" nor a line feed, so no match could span two runs. Runs shorter
    // than sixteen letters cannot match at all.
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find_first_of("c\n", from);
        end = end == std::string::npos ? text.size() : end;
        size_t at = 0, start = 0, stop = 0;
        // Both searches get the same start and the same end, with the separator left out, so their
        // answers are about the same bytes.
        LazyDfa::Scan scan = dfa.Find(text.data(), end, from, at);
        ASSERT_NE(scan, LazyDfa::Scan::Bail);
        bool engine = regex.SearchForward(text.data(), end, from, start, stop)
            == RegexPattern::Outcome::Found;
        // A filter may in general offer a line that the engine then rejects. For this pattern the
        // check is stricter: a candidate must be a match and the other way round.
        EXPECT_EQ(scan == LazyDfa::Scan::Candidate, engine) << "line at " << from;
        // Checked after every run, not just at the end, since a flush could hide an overrun that
        // happened earlier.
        ASSERT_LE(dfa.CachedStates(), dfa.CacheLimit());
        matching += engine;
        ++lines;
        from = end + 1;
    }
    // Both kinds of run must occur, or the comparison above would prove little. The flush count
    // shows that the cache did fill up.
    EXPECT_GT(matching, 0u);
    EXPECT_LT(matching, lines);
    EXPECT_GT(dfa.Flushes(), 0u);
}

// With the default limits the automaton gives the pattern up (the engine answers the
// whole text); the answers are the same either way.
TEST(LazyDfaTest, StateExplosion_GivenUpStillAgreesThroughThePattern)
{
    TestEnvironment env;
    const char* pattern = "(a|b)*a(a|b){15}";
    LazyDfaLimits limits;
    limits.cacheBytes = 16 * 1024;
    // A value above zero lets the automaton give up, unlike the zero in the test before.
    limits.bytesPerState = 1000;
    LazyDfa dfa;
    ASSERT_TRUE(dfa.Init(pattern, false, Utf8Lengths(), limits));
    std::string text = RandomLines(100'000, 11);
    size_t at = 0;
    LazyDfa::Scan scan = LazyDfa::Scan::None;
    // Stops at the first Bail. If the text ran out first, scan would hold another value and the
    // check below would fail.
    for (size_t from = 0; from < text.size() && scan != LazyDfa::Scan::Bail;) {
        size_t end = text.find_first_of("c\n", from);
        end = end == std::string::npos ? text.size() : end;
        scan = dfa.Find(text.data(), end, from, at);
        from = end + 1;
    }
    EXPECT_EQ(scan, LazyDfa::Scan::Bail);
    EXPECT_LE(dfa.CachedStates(), dfa.CacheLimit());

    RegexPattern regex;
    std::string error;
    ASSERT_TRUE(regex.Compile(pattern, false, error)) << error;
    for (unsigned seed : { 1u, 2u, 3u }) {
        std::string lines = RandomLines(30'000, seed);
        // Turns the "c" separators into line feeds, so that each run becomes a line and Contains
        // gets many short lines in one text.
        for (char& c : lines)
            c = c == 'c' ? '\n' : c;
        size_t start = 0, end = 0;
        EXPECT_EQ(regex.Contains(lines.data(), lines.size()),
            regex.SearchForward(lines.data(), lines.size(), 0, start, end));
        // The only "a" stands alone on the last line with nothing after it, and the pattern needs
        // fifteen letters behind an "a" on the same line. The long line of "b" can never supply
        // one.
        std::string none(20'000, 'b');
        none += "\na";
        EXPECT_EQ(regex.Contains(none.data(), none.size()), RegexPattern::Outcome::NotFound);
    }
}

// A line feed inside an ill-formed character: the automaton cannot tell the lines
// apart, says so, and the pattern asks the engine about the whole text.
TEST(LazyDfaTest, LineFeedInsideACharacter_Bails)
{
    LazyDfa dfa;
    ASSERT_TRUE(dfa.Init("a.c", false, Utf8Lengths()));
    size_t at = 0;
    // By the length table 0xC3 takes the line feed as its second byte, so the bytes can be read as
    // one line or as two.
    std::string text = "a\xc3\nc";
    EXPECT_EQ(dfa.Find(text.data(), text.size(), 0, at), LazyDfa::Scan::Bail);
    text = "a\xc3\xa9"
           "c";
    // The same automaton goes on working after a Bail. Here 0xC3 0xA9 is one character and fits
    // the dot.
    EXPECT_EQ(dfa.Find(text.data(), text.size(), 0, at), LazyDfa::Scan::Candidate);
    // The offset is that of the "c" that completes the match, not the match's start at 0 or its
    // end at 4.
    EXPECT_EQ(at, 3u);
    text = "ab\nbc";
    // "." does not cross a line feed, and neither "ab" nor "bc" matches alone.
    EXPECT_EQ(dfa.Find(text.data(), text.size(), 0, at), LazyDfa::Scan::None);
}

} // namespace
