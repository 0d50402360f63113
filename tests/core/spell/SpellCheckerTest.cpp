// SPDX-License-Identifier: GPL-3.0-or-later
// Spelling with a tiny dictionary the test writes, so that no installed one matters.
#include <gtest/gtest.h>

#include "spell/SpellChecker.h"
#include "support/TestEnvironment.h"
#include "support/TestStrings.h"

namespace {

// Checks spelling with small dictionaries written to a temporary folder: finding them, opening
// one, judging and suggesting words, and remembering words added by the user. The fixture writes
// one UTF-8 and one Latin-1 dictionary, plus an incomplete one that must not be found. Two further
// groups need no files: they choose a dictionary by language and split a line into the words worth
// checking.
class SpellCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.WriteHostFile("dict/xx_TEST.aff", "SET UTF-8\nTRY esianrtolcdugmfphbyvkw\n");
        env.WriteHostFile("dict/xx_TEST.dic", "5\nhello\nworld\nhoney\nmilk\nk\u00E4se\n");
        env.WriteHostFile("dict/yy_TEST.aff", "SET ISO8859-1\n");
        // Here the umlaut is the single byte E4, as the declared character set asks. The first
        // line of a .dic is its word count.
        env.WriteHostFile("dict/yy_TEST.dic", "1\nk\xE4se\n");
        env.WriteHostFile("dict/zz_ALONE.aff", "SET UTF-8\n"); // no .dic: no dictionary
        folder = env.HostRoot() + "/dict";
    }
    TestEnvironment env;
    std::string folder;
};

TEST_F(SpellCheckerTest, FindsChecksAndSuggests)
{
    // The folder that does not exist is passed over, and the .aff without a .dic is left out, so
    // two remain.
    std::vector<SpellDictionary> found = FindSpellDictionaries({ folder, folder + "/missing" });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].language, "xx_TEST");
    EXPECT_EQ(found[1].language, "yy_TEST");
    SpellChecker checker;
    // Without a dictionary each word counts as right, so nothing gets marked.
    EXPECT_TRUE(checker.Check(u"anything")); // no dictionary yet
    ASSERT_TRUE(checker.Open(found[0]));
    const struct
    {
        const char16_t* word;
        bool right;
    } rows[] = { { u"hello", true }, { u"helo", false }, { u"k\u00E4se", true }, { u"kase", false },
        { u"Hello", true } };
    for (const auto& row : rows)
        EXPECT_EQ(checker.Check(row.word), row.right) << Utf8(row.word);
    std::vector<std::u16string> suggestions = checker.Suggest(u"helo");
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0], u"hello");
    // A Latin-1 dictionary gets the word in Latin-1.
    ASSERT_TRUE(checker.Open(found[1]));
    EXPECT_TRUE(checker.Check(u"k\u00E4se"));
    EXPECT_FALSE(checker.Check(u"kase"));
    // Latin-1 has no such character, so the word cannot be put to the dictionary and counts as
    // right.
    EXPECT_TRUE(checker.Check(u"\u4E2D")); // not its to judge
    EXPECT_FALSE(checker.Open({ "xx", folder + "/none.aff", folder + "/none.dic" }));
    // A failed Open also gives up the dictionary that was open before.
    EXPECT_FALSE(checker.IsOpen());
}

TEST_F(SpellCheckerTest, PersonalListAndIgnoredWords)
{
    std::string list = env.HostDir() + "/words.txt";
    {
        SpellChecker checker;
        ASSERT_TRUE(checker.Open(FindSpellDictionaries({ folder })[0]));
        checker.SetPersonalList(list);
        EXPECT_FALSE(checker.Check(u"Vellu"));
        EXPECT_TRUE(checker.Add(u"Vellu"));
        checker.Ignore(u"qwzx");
        EXPECT_TRUE(checker.Check(u"Vellu"));
        EXPECT_TRUE(checker.Check(u"qwzx"));
    }
    // The first checker is gone by now, so what this one knows of "Vellu" can only come from the
    // list file.
    SpellChecker next;
    ASSERT_TRUE(next.Open(FindSpellDictionaries({ folder })[0]));
    next.SetPersonalList(list);
    EXPECT_TRUE(next.Check(u"Vellu"));
    EXPECT_FALSE(next.Check(u"qwzx")); // ignoring lasts one session
}

TEST(SpellChooseTest, WantedThenTheLocalesLanguage)
{
    std::vector<SpellDictionary> dictionaries
        = { { "de_DE", "", "" }, { "en_GB", "", "" }, { "en_US", "", "" } };
    // Expected is an index, or -1 for none. An exact match wins, so en_US gives 2 although en_GB
    // comes earlier; en_AU has no exact match and takes the first English one, 1.
    const struct
    {
        const char* wanted;
        const char* locale;
        int expected;
    } rows[] = { { "en_US", "de_DE.UTF-8", 2 }, { "", "de_DE.UTF-8", 0 }, { "", "en_US.UTF-8", 2 },
        { "", "en_AU.UTF-8", 1 }, { "fr_FR", "fr_FR.UTF-8", -1 }, { "", "C.UTF-8", -1 },
        { "", "", -1 } };
    for (const auto& row : rows)
        EXPECT_EQ(ChooseDictionary(dictionaries, row.wanted, row.locale), row.expected)
            << row.wanted << " " << row.locale;
}

TEST(SpellWordsTest, LettersAndInnerApostrophes_NotNamesWithDigits)
{
    // A run with a digit in it is dropped whole, so x2, milk_2 and 9am leave no letters behind.
    // The apostrophe inside Don't stays, the ones around "quoted" do not.
    std::u16string_view line = u"Don't buy x2 milk_2 at 9am, caf\u00E9 \u2019quoted\u2019 ok";
    std::vector<std::u16string> words;
    for (const SpellWord& word : SplitSpellWords(line))
        words.emplace_back(line.substr(word.start, word.length));
    EXPECT_EQ(words,
        (std::vector<std::u16string> { u"Don't", u"buy", u"at", u"caf\u00E9", u"quoted", u"ok" }));
}

} // namespace
