// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/LiveFilterQuery.h"

#include <gtest/gtest.h>

#include <cstring>

#include "search/SearchEngine.h"
#include "support/TestEnvironment.h"

namespace {

// A note's text handed to the matcher, counting the reads.
class FixedText : public LiveFilterMatcher::TextSource
{
public:
    // With available false the note has no text to give, which is not an error; with fails true
    // the read itself goes wrong.
    FixedText(std::string_view text, bool available = true, bool fails = false)
        : m_text(text)
        , m_available(available)
        , m_fails(fails)
    { }
    bool ReadText(SecureAString& text, bool& failed) override
    {
        ++reads;
        // Written on each call before any return, so the caller never sees a value left from an
        // earlier read.
        failed = m_fails;
        if (!m_available || m_fails)
            return false;
        text.Assign(m_text);
        return true;
    }
    // Counts the refused and failed reads too, since it goes up before the checks.
    int reads = 0;

private:
    // An own copy with its full length, so a NUL inside the text is kept.
    std::string m_text;
    bool m_available;
    bool m_fails;
};

// Parses the field and matches one note, with a fresh query and matcher for each call. The checks
// are EXPECT because ASSERT needs a function that returns void.
LiveFilterMatcher::Result MatchNote(
    std::u16string_view field, std::string_view name, FixedText& text)
{
    // The query outlives the matcher, which is initialised from it by reference.
    auto query = std::make_unique<LiveFilterQuery>();
    std::string error;
    EXPECT_TRUE(query->Parse(field, error)) << error;
    LiveFilterMatcher matcher;
    EXPECT_TRUE(matcher.Init(*query));
    return matcher.Match(name, text);
}

struct MatchCase
{
    const char* label;
    std::u16string_view field;
    std::string_view name;
    std::string_view text;
    bool matched;
};

class LiveFilterMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(LiveFilterMatchTest, Matches)
{
    const MatchCase& c = GetParam();
    FixedText text(c.text);
    // Failed would count as not matched here, but this source is built without failures.
    EXPECT_EQ(MatchNote(c.field, c.name, text) == LiveFilterMatcher::Result::Matched, c.matched);
}

// A leading "/" makes the field a regular expression; otherwise it is split at white space, and
// each word must occur in the name or in the text. "SearchStopsAtNul" passes the length 12 because
// a view made from the bare literal would end at the NUL, after 6 bytes. In "RepeatedPrefix" the
// needle begins at offset 4, after several starts that fail on their third letter, so a scan that
// skipped too far after a partial match would miss it.
const MatchCase kMatchCases[] = {
    { "WordInText", u"milk", "Shopping", "buy milk today", true },
    { "WordInName", u"shop", "Shopping", "buy milk today", true },
    { "AsciiCaseFolded", u"MiLK", "x", "buy milk", true },
    { "EveryWordNeeded", u"milk bread", "x", "buy milk", false },
    { "WordsSplitBetweenNameAndText", u"shopping milk", "Shopping", "buy milk", true },
    { "WordsInAnyOrder", u"today milk", "x", "buy milk today", true },
    { "ExtraSpacesIgnored", u"  milk \t  buy ", "x", "buy milk", true },
    { "LiteralNotPattern", u"m.lk", "x", "buy milk", false },
    { "LiteralDot", u"v1.2", "x", "release v1.2 out", true },
    { "AccentsNotFolded", u"\u00e9t\u00e9", "x", "\xc3\x89T\xc3\x89", false },
    { "AccentsExact", u"\u00e9t\u00e9", "x", "l'\xc3\xa9t\xc3\xa9", true },
    { "SearchStopsAtNul", u"after", "x", std::string_view("before\0after", 12), false },
    { "RegexInText", u"/mi.k", "x", "buy milk", true },
    { "RegexFoldsCase", u"/^BUY", "x", "buy milk", true },
    { "RegexInName", u"/^Shop", "Shopping", "nothing", true },
    { "RegexNoMatch", u"/bread|butter", "x", "buy milk", false },
    { "LongNeedleAtEnd", u"todayisthelastday", "x", "so TodayIsTheLastDay", true },
    { "NeedleLongerThanText", u"milkshake", "x", "milk", false },
    { "RepeatedPrefix", u"aab", "x", "aaaaaab", true },
};

INSTANTIATE_TEST_SUITE_P(Cases, LiveFilterMatchTest, ::testing::ValuesIn(kMatchCases),
    [](const ::testing::TestParamInfo<MatchCase>& row) { return std::string(row.param.label); });

TEST(LiveFilterMatcher, ReadsTheTextOnlyWhenTheNameLeavesAWord)
{
    FixedText text("whatever");
    // Both words lie in the name, so the text is not needed. In the second match "what" is left
    // over and costs one read; the same source is used, so the count goes from 0 to 1.
    EXPECT_EQ(MatchNote(u"shop ping", "Shopping", text), LiveFilterMatcher::Result::Matched);
    EXPECT_EQ(text.reads, 0);
    EXPECT_EQ(MatchNote(u"shop what", "Shopping", text), LiveFilterMatcher::Result::Matched);
    EXPECT_EQ(text.reads, 1);
}

TEST(LiveFilterMatcher, NoTextMeansNameOnlyAndAReadErrorFails)
{
    // The text does contain "milk", so NotMatched shows that an unavailable text is left out of
    // the search. A read error must be told apart from this and gives Failed.
    FixedText locked("secret milk", false);
    EXPECT_EQ(MatchNote(u"milk", "Diary", locked), LiveFilterMatcher::Result::NotMatched);
    EXPECT_EQ(MatchNote(u"diary", "Diary", locked), LiveFilterMatcher::Result::Matched);
    FixedText broken("", true, true);
    EXPECT_EQ(MatchNote(u"milk", "Diary", broken), LiveFilterMatcher::Result::Failed);
}

TEST(LiveFilterQuery, KindsAndRegexErrors)
{
    LiveFilterQuery query;
    std::string error;
    ASSERT_TRUE(query.Parse(u"   ", error));
    EXPECT_TRUE(query.IsEmpty());
    // A slash with no expression after it filters nothing, just like a field of spaces.
    ASSERT_TRUE(query.Parse(u"/", error));
    EXPECT_TRUE(query.IsEmpty());
    ASSERT_TRUE(query.Parse(u"a b", error));
    EXPECT_EQ(query.GetKind(), LiveFilterQuery::Kind::Words);
    // Words are kept in upper case, the form in which ContainsFoldedAscii is given its needles.
    EXPECT_EQ(query.Words(), (std::vector<std::string> { "A", "B" }));
    EXPECT_FALSE(query.Parse(u"/(unclosed", error));
    EXPECT_NE(error.find("parenthesis"), std::string::npos) << error;
    // The query held two words before the failed parse, so this shows that a bad expression also
    // clears what was there.
    EXPECT_TRUE(query.IsEmpty());
    // In word mode the same text is only letters to look for.
    EXPECT_TRUE(query.Parse(u"(unclosed", error));
}

TEST(LiveFilterQuery, NarrowsOnlyWhenWordTextIsExtended)
{
    // The older text comes first. True means that each note matching the new text also matched the
    // old one, so only the notes already listed need another look.
    EXPECT_TRUE(LiveFilterQuery::Narrows(u"mil", u"milk"));
    EXPECT_TRUE(LiveFilterQuery::Narrows(u"milk", u"milk bread"));
    EXPECT_TRUE(LiveFilterQuery::Narrows(u"milk ", u"milk b"));
    EXPECT_FALSE(LiveFilterQuery::Narrows(u"milk", u"mil"));
    EXPECT_FALSE(LiveFilterQuery::Narrows(u"milk", u"silk"));
    EXPECT_FALSE(LiveFilterQuery::Narrows(u"", u"milk"));
    // A longer expression can match more: "/mi" extended to "/mi|x" also accepts notes with just
    // an "x".
    EXPECT_FALSE(LiveFilterQuery::Narrows(u"/mi", u"/mil"));
    // In word mode "|" is a letter like any other.
    EXPECT_TRUE(LiveFilterQuery::Narrows(u"mi", u"mi|x"));
}

// The saved search must find in a note's text what the live filter finds there.
TEST(LiveFilterQuery, GrepPatternAgreesWithTheMatcherOnTexts)
{
    // "bread\r\nthen MILK" has the two words on different lines and in the opposite order to the
    // first field, so the saved pattern may depend on neither.
    const char* texts[] = { "buy milk and bread", "bread\r\nthen MILK", "milk only", "",
        "(1+2)*3 milk", "nothing" };
    // "(1+2)*3" is full of characters with a meaning in a regular expression. In word mode it must
    // reach the engine as plain text.
    const char16_t* fields[]
        = { u"milk bread", u"bread milk", u"MILK", u"(1+2)*3 milk", u"/mi.k", u"/^bread$" };
    for (size_t f = 0; f < std::size(fields); ++f) {
        const char16_t* field = fields[f];
        LiveFilterQuery query;
        std::string error;
        ASSERT_TRUE(query.Parse(field, error));
        SearchEngine engine;
        ASSERT_TRUE(engine.Init(false, false, nullptr));
        // Prepared without case sensitivity, because the live filter folds case as well.
        ASSERT_TRUE(engine.Prepare(query.GrepPattern(), false, error)) << error;
        LiveFilterMatcher matcher;
        ASSERT_TRUE(matcher.Init(query));
        for (const char* body : texts) {
            FixedText text(body);
            // The name is empty, so that only the text can decide; the saved search is given
            // nothing else.
            bool live = matcher.Match("", text) == LiveFilterMatcher::Result::Matched;
            bool saved = engine.SearchForward(body, 0, false);
            EXPECT_EQ(live, saved) << "field #" << f << " text " << body;
        }
    }
}

// In Shift_JIS a byte match may begin on a trail byte; the words then go through the
// engine, which keeps to character boundaries.
TEST(LiveFilterMatcher, ShiftJisWordNeverMatchesAcrossCharacters)
{
    TestEnvironment env;
    env.SetCodePage("CP932");
    // "\x83\x41" is one character (katakana A); its trail byte is "A".
    FixedText text("\x83\x41\x83\x42");
    // The word folds to "A", byte 0x41, which stands at offset 1 as the second half of a
    // character. A plain byte search would report it.
    EXPECT_EQ(MatchNote(u"a", "x", text), LiveFilterMatcher::Result::NotMatched);
    // Here a real "A" follows the space, so the stricter search must still find it.
    FixedText plain("\x83\x41 A");
    EXPECT_EQ(MatchNote(u"a", "x", plain), LiveFilterMatcher::Result::Matched);
}

// Long enough for the sixteen-at-a-time scan and its tail: every substring, in the other
// case, is found where it is, and a needle one letter off is not.
TEST(ContainsFoldedAscii, FindsEverySubstringAndNothingElse)
{
    std::string text;
    // Steps of 7 through 26 letters visit each letter before repeating, so neighbouring letters
    // differ and the sequence starts again after 26.
    for (int i = 0; i < 70; ++i)
        text.push_back(char('a' + (i * 7) % 26));
    text += "[@]{`}";
    // An upper-case copy, searched with std::string::find to tell independently whether a needle
    // occurs.
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    for (size_t start = 0; start < text.size(); ++start)
        for (size_t length = 1; length <= 20 && start + length <= text.size(); ++length) {
            std::string needle = text.substr(start, length);
            for (char& c : needle)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            ASSERT_TRUE(ContainsFoldedAscii(text, needle)) << needle;
            std::string off = needle;
            // "Z" goes back to "Y" because the next byte after it is "[", which is no letter.
            off.back() = off.back() == 'Z' ? 'Y' : char(off.back() + 1);
            // The changed needle may occur elsewhere: "A" becomes "B", which is also in the text.
            // Only needles that are truly absent are checked.
            if (folded.find(off) == std::string::npos) {
                EXPECT_FALSE(ContainsFoldedAscii(text, off)) << off;
            }
        }
    // Bytes that differ from letters only in their 0x20 bit are not letters.
    std::string spaces(40, ' ');
    // "[" is 0x5B and "{" is 0x7B, so clearing or setting the 0x20 bit without a range check would
    // make them equal. After 40 spaces the character falls in the tail behind two full blocks.
    EXPECT_FALSE(ContainsFoldedAscii(spaces + '[', "{"));
    EXPECT_FALSE(ContainsFoldedAscii(spaces + '@', "`"));
    EXPECT_TRUE(ContainsFoldedAscii(spaces + '{', "{"));
    // An empty needle counts as found.
    EXPECT_TRUE(ContainsFoldedAscii(text, ""));
}

} // namespace
