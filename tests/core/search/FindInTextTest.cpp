// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FindInText.h"

#include <gtest/gtest.h>

#include <string>

#include "search/SearchEngine.h"
#include "support/TestEnvironment.h"

namespace {

// Runs FindInText over UTF-16 texts and checks the outcome together with the position and length
// of the match. Prepare has to come before the first Find, since it sets up the engine that each
// search uses. Find then plays the editor: the caret it leaves on one match is where the next call
// starts from. Positions and lengths count UTF-16 units whatever the code page.
class FindInTextTest : public ::testing::Test
{
protected:
    void Prepare(std::u16string_view pattern, bool caseSensitive = true)
    {
        ASSERT_TRUE(engine.Init(false, false, nullptr));
        std::string error;
        ASSERT_TRUE(engine.Prepare(pattern, caseSensitive, error)) << error;
    }

    // Runs a find and, when found, moves the caret to the match as the editor would.
    FindInTextResult Find(std::u16string_view text, bool restart, bool forward)
    {
        TextMatch match;
        FindInTextResult result = FindInText(engine, text, caret, restart, forward, match);
        // The match is copied only on Found, so a failed search leaves caret and length on the
        // previous match.
        if (result == FindInTextResult::Found) {
            caret = match.start;
            length = match.length;
        }
        return result;
    }

    // Declared before the engine, so it is constructed first and destroyed last.
    TestEnvironment env;
    SearchEngine engine;
    size_t caret = 0;
    size_t length = 0;
};

TEST_F(FindInTextTest, FindNextWalksFromMatchToMatchAndFindPrevGoesBack)
{
    Prepare(u"abc");
    const std::u16string text = u"abc abc";
    ASSERT_EQ(Find(text, true, true), FindInTextResult::Found);
    EXPECT_EQ(caret, 0u);
    EXPECT_EQ(length, 3u);
    ASSERT_EQ(Find(text, false, true), FindInTextResult::Found);
    EXPECT_EQ(caret, 4u);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(Find(text, false, true), FindInTextResult::NotFound);
    EXPECT_EQ(caret, 4u); // the selection stays
    ASSERT_EQ(Find(text, false, false), FindInTextResult::Found);
    EXPECT_EQ(caret, 0u);
    EXPECT_EQ(length, 3u);
}

TEST_F(FindInTextTest, RestartSearchesFromTheTopWhateverTheCaret)
{
    Prepare(u"abc");
    caret = 5;
    ASSERT_EQ(Find(u"abc abc", true, true), FindInTextResult::Found);
    EXPECT_EQ(caret, 0u);
}

TEST_F(FindInTextTest, SelectionCoversExactlyTheMatchedCharactersAfterDoubleByteText)
{
    struct Row
    {
        const char* codePage;
        std::u16string pattern;
        size_t start;
        size_t length;
    };
    // The text holds three ideographs at 0 to 2, "abc" at 3, CR LF at 6 and the accented word at
    // 8. In UTF-8 the ideographs take nine bytes, so a byte offset would give 9 for "abc" instead
    // of 3.
    const Row rows[] = {
        { "CP932", u"abc", 3, 3 },
        { "UTF-8", u"abc", 3, 3 },
        { "CP932", u"\u672c\u65e5", 1, 2 },
        { "UTF-8", u"\u00e9t\u00e9", 8, 3 },
    };
    for (const Row& row : rows) {
        env.SetCodePage(row.codePage);
        Prepare(row.pattern);
        caret = 0;
        length = 0;
        ASSERT_EQ(
            Find(u"\u65e5\u672c\u65e5abc\r\n\u00e9t\u00e9", true, true), FindInTextResult::Found)
            << row.codePage;
        EXPECT_EQ(caret, row.start) << row.codePage;
        EXPECT_EQ(length, row.length) << row.codePage;
    }
}

TEST_F(FindInTextTest, FindNextFromADoubleByteMatchMovesToTheNextOne)
{
    env.SetCodePage("CP932");
    Prepare(u"\u65e5");
    const std::u16string text = u"\u65e5\u65e5x\u65e5";
    ASSERT_EQ(Find(text, true, true), FindInTextResult::Found);
    EXPECT_EQ(caret, 0u);
    // In CP932 the first match is two bytes long, yet the caret must move by one unit, from 0 to
    // 1.
    ASSERT_EQ(Find(text, false, true), FindInTextResult::Found);
    EXPECT_EQ(caret, 1u);
    ASSERT_EQ(Find(text, false, true), FindInTextResult::Found);
    EXPECT_EQ(caret, 3u);
    ASSERT_EQ(Find(text, false, false), FindInTextResult::Found);
    EXPECT_EQ(caret, 1u);
}

} // namespace
