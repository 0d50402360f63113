// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/CodePageText.h"

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"
#include "support/TestStrings.h"

namespace {

// Checks conversion between code-page bytes and UTF-16 in both directions, the matching count
// functions, the list of characters a code page cannot hold, a separate UTF-8 decoder and the
// round trip through wide text. The conversion calls take no code page argument, so tests that
// need a particular one set it on a TestEnvironment before the first call. Row structs carry the
// inputs and expected results, and the name in each row becomes the test's name. The DecodeUtf8
// rows run without an environment and set no code page.
class CodePageTextTest : public ::testing::Test
{
protected:
    TestEnvironment env;
};

// One text in each code page: what it encodes to, and back.
struct EncodingRow
{
    const char* name;
    const char* codePage;
    // The views refer to string literals, so rows can be copied freely. A view built from a bare
    // literal ends at its first NUL; text with a NUL inside needs an explicit length.
    std::u16string_view text;
    std::string_view bytes; // ToCodePageString(text)
    // Differs from text where a character was replaced on the way out: U+00E9 in CP932 becomes
    // "?", which decodes to "?" and not back to U+00E9.
    std::u16string_view decoded; // ToWideString(bytes)
};
VELLU_PRINTABLE_ROW(EncodingRow)

class CodePageConversionTest : public CodePageTextTest,
                               public ::testing::WithParamInterface<EncodingRow>
{
};

TEST_P(CodePageConversionTest, ConvertsBothWaysAndCounts)
{
    const EncodingRow& row = GetParam();
    // Has to come before the first conversion, because the calls below pick up the code page from
    // the environment.
    env.SetCodePage(row.codePage);

    std::optional<std::string> narrow = ToCodePageString(row.text);
    // Stops the test here on failure, so the empty optional is not dereferenced below.
    ASSERT_TRUE(narrow.has_value());
    EXPECT_EQ(*narrow, row.bytes);
    // The count has to include replacements: in CP1252, a, U+00E9 and U+FF71 become 61 E9 3F,
    // three bytes.
    EXPECT_EQ(CountCodePageBytes(row.text), row.bytes.size());

    SecureAString secureNarrow;
    // The secure overload reports through its return value and fills the caller's object, but must
    // produce the same bytes.
    ASSERT_TRUE(ToCodePageString(row.text, secureNarrow));
    EXPECT_EQ(secureNarrow.View(), row.bytes);

    WString wide = ToWideString(row.bytes);
    // The EmptyText row gets here as well, so empty input has to give an empty string and not a
    // null one.
    ASSERT_FALSE(wide.IsNull());
    EXPECT_EQ(wide.View(), row.decoded);
    // Counts UTF-16 units, not code points: the four bytes F0 9F 98 80 count as 2, one for each
    // half of the surrogate pair.
    EXPECT_EQ(CountWideChars(row.bytes), row.decoded.size());

    SecureWString secureWide;
    ASSERT_TRUE(ToWideString(row.bytes, secureWide));
    EXPECT_EQ(secureWide.View(), row.decoded);
}

// "あ" U+3042, half-width katakana "ｱ" U+FF71, "é" U+00E9.
INSTANTIATE_TEST_SUITE_P(Rows, CodePageConversionTest,
    ::testing::Values(EncodingRow { "Utf8Hiragana", "UTF-8", u"\u3042", "\xE3\x81\x82", u"\u3042" },
        EncodingRow { "Utf8HalfWidthKatakana", "UTF-8", u"\uFF71", "\xEF\xBD\xB1", u"\uFF71" },
        EncodingRow { "Utf8EAcute", "UTF-8", u"\u00E9", "\xC3\xA9", u"\u00E9" },
        EncodingRow { "Utf8Mixed", "UTF-8", u"a\u3042\uFF71\u00E9",
            "a\xE3\x81\x82\xEF\xBD\xB1\xC3\xA9", u"a\u3042\uFF71\u00E9" },
        EncodingRow {
            "Utf8SurrogatePair", "UTF-8", u"\xD83D\xDE00", "\xF0\x9F\x98\x80", u"\xD83D\xDE00" },
        EncodingRow { "Cp932Hiragana", "CP932", u"\u3042", "\x82\xA0", u"\u3042" },
        EncodingRow { "Cp932HalfWidthKatakanaIsOneByte", "CP932", u"\uFF71", "\xB1", u"\uFF71" },
        EncodingRow { "Cp932EAcuteBecomesDefault", "CP932", u"\u00E9", "?", u"?" },
        EncodingRow { "Cp932Mixed", "CP932", u"a\u3042\uFF71", "a\x82\xA0\xB1", u"a\u3042\uFF71" },
        EncodingRow { "Cp1252EAcuteIsOneByte", "CP1252", u"\u00E9", "\xE9", u"\u00E9" },
        EncodingRow { "Cp1252HiraganaBecomesDefault", "CP1252", u"\u3042", "?", u"?" },
        EncodingRow { "Cp1252Mixed", "CP1252", u"a\u00E9\uFF71", "a\xE9?", u"a\u00E9?" },
        EncodingRow { "EmptyText", "UTF-8", u"", "", u"" }),
    [](const auto& p) { return std::string(p.param.name); });

// Byte and character offsets of a prefix, as find-in-note maps them.
struct CountRow
{
    const char* name;
    const char* codePage;
    std::u16string_view text;
    size_t chars;
    // Size of the first chars characters once encoded. In UTF-8, U+3042 takes three bytes and
    // U+00E9 two, so two characters give 5.
    size_t bytes;
};
VELLU_PRINTABLE_ROW(CountRow)

class CodePageCountTest : public CodePageTextTest, public ::testing::WithParamInterface<CountRow>
{
};

TEST_P(CodePageCountTest, PrefixCountsMatchInBothDirections)
{
    const CountRow& row = GetParam();
    env.SetCodePage(row.codePage);
    // Passes a pointer and a length shorter than the text, so what follows the prefix must not be
    // counted. In CP932, U+3042 is two bytes and U+FF71 one, hence 3.
    EXPECT_EQ(CountCodePageBytes(row.text.data(), row.chars), row.bytes);
    std::optional<std::string> narrow = ToCodePageString(row.text);
    ASSERT_TRUE(narrow.has_value());
    // The way back counts over the whole text's encoding, cut after row.bytes. That cut falls
    // between two characters in these rows, so no sequence is split.
    EXPECT_EQ(CountWideChars(narrow->data(), row.bytes), row.chars);
}

INSTANTIATE_TEST_SUITE_P(Rows, CodePageCountTest,
    ::testing::Values(CountRow { "Utf8TwoOfFour", "UTF-8", u"\u3042\u00E9xy", 2, 5 },
        CountRow { "Cp932TwoOfFour", "CP932", u"\u3042\uFF71xy", 2, 3 },
        CountRow { "Cp932ThreeOfFour", "CP932", u"\u3042\uFF71\u3042y", 3, 5 },
        CountRow { "Cp1252AllFour", "CP1252", u"\u00E9abc", 4, 4 },
        CountRow { "NoneAtAll", "CP932", u"\u3042", 0, 0 }),
    [](const auto& p) { return std::string(p.param.name); });

// The characters a save in the code page would turn into "?", each once, in order.
struct LostRow
{
    const char* name;
    const char* codePage;
    std::u16string_view text;
    // Upper bound on how much is reported: four unsupported hiragana with a limit of 2 give just
    // the first two.
    size_t limit;
    std::u16string_view lost;
};
VELLU_PRINTABLE_ROW(LostRow)

class CharactersLostTest : public CodePageTextTest, public ::testing::WithParamInterface<LostRow>
{
};

TEST_P(CharactersLostTest, NamesWhatTheCodePageCannotHold)
{
    const LostRow& row = GetParam();
    env.SetCodePage(row.codePage);
    // A repeated character is listed once: the second U+65E5 in the Japanese CP1252 row adds
    // nothing. A surrogate pair is reported whole, with both its units.
    EXPECT_EQ(CharactersLostInCodePage(row.text, row.limit), row.lost);
}

INSTANTIATE_TEST_SUITE_P(Rows, CharactersLostTest,
    ::testing::Values(LostRow { "AsciiInCp1252", "CP1252", u"plain text\r\n", 20, u"" },
        LostRow { "LatinInCp1252", "CP1252", u"caf\u00E9 \u20AC", 20, u"" },
        LostRow { "JapaneseInCp1252", "CP1252", u"a\u65E5\u672C b \u65E5", 20, u"\u65E5\u672C" },
        LostRow { "PairInCp1252", "CP1252", u"x\U0001F600y", 20, u"\U0001F600" },
        LostRow { "FirstFewOnly", "CP1252", u"\u3042\u3044\u3046\u3048", 2, u"\u3042\u3044" },
        LostRow { "JapaneseInCp932", "CP932", u"\u65E5\u672C\u00E9", 20, u"\u00E9" },
        LostRow { "EverythingInUtf8", "UTF-8", u"\u65E5\U0001F600\u00E9", 20, u"" }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CodePageTextTest, Conversions_StopAtFirstNul)
{
    // The explicit length 5 keeps "cd" in the view. Without it the view itself would end at the
    // NUL, and the test would not show that the conversion stops there.
    EXPECT_EQ(ToWideString(std::string_view("ab\0cd", 5)).View(), u"ab");
    std::optional<std::string> narrow = ToCodePageString(std::u16string_view(u"ab\0cd", 5));
    ASSERT_TRUE(narrow.has_value());
    EXPECT_EQ(*narrow, "ab");
    // The counts map positions, so a NUL counts as a character.
    EXPECT_EQ(CountWideChars(std::string_view("ab\0cd", 5)), 5u);
}

TEST_F(CodePageTextTest, SecureConversion_ReplacesOldContents)
{
    // Starts with text longer than its replacement, so leftover characters would show up in the
    // view.
    SecureWString out(std::u16string_view(u"previous secret text"));
    ASSERT_TRUE(ToWideString("new", out));
    EXPECT_EQ(out.View(), u"new");
    ASSERT_TRUE(ToWideString("", out));
    // Converting empty text must clear "new" and still leave a string that is empty, not null.
    EXPECT_FALSE(out.IsNull());
    EXPECT_TRUE(out.Empty());
}

struct Utf8Row
{
    const char* name;
    std::string_view bytes;
    // When false, DecodeUtf8 must return a null string and the text field is not looked at.
    bool valid;
    std::u16string_view text;
};
VELLU_PRINTABLE_ROW(Utf8Row)

class DecodeUtf8Test : public ::testing::TestWithParam<Utf8Row>
{
};

TEST_P(DecodeUtf8Test, DecodesOneTwoAndThreeByteFormsOnly)
{
    const Utf8Row& row = GetParam();
    // Cleared first, so the error code checked below has to come from this call.
    SetLastError(ERROR_SUCCESS);
    WString out = DecodeUtf8(row.bytes);
    if (row.valid) {
        ASSERT_FALSE(out.IsNull());
        EXPECT_EQ(out.View(), row.text);
    } else {
        EXPECT_TRUE(out.IsNull());
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
}

// The decoder works on bit patterns: C0 AF gives 0 shifted left by six plus 2F, which is "/", and
// ED A0 80 gives D800. Four-byte forms fail here, although ToWideString accepts the same bytes in
// the UTF-8 code page. Decoding ends at a NUL, so the FF after it is not reported as an error.
INSTANTIATE_TEST_SUITE_P(Rows, DecodeUtf8Test,
    ::testing::Values(Utf8Row { "GreekAlpha", "\xCE\x91", true, u"\u0391" },
        Utf8Row { "GreekOmega", "\xCE\xA9", true, u"\u03A9" },
        Utf8Row { "Hiragana", "\xE3\x81\x82", true, u"\u3042" },
        Utf8Row { "Ascii", "English", true, u"English" }, Utf8Row { "Empty", "", true, u"" },
        Utf8Row { "ByteOrderMarkKept", "\xEF\xBB\xBFx", true, u"\uFEFFx" },
        Utf8Row { "OverlongAccepted", "\xC0\xAF", true, u"/" },
        Utf8Row { "SurrogateAccepted", "\xED\xA0\x80", true, u"\xD800" },
        Utf8Row { "StopsAtNulByte", std::string_view("a\0\xFF", 3), true, u"a" },
        Utf8Row { "FourByteRejected", "\xF0\x9F\x98\x80", false, u"" },
        Utf8Row { "LoneContinuationRejected", "\x80", false, u"" },
        Utf8Row { "FFRejected", "ab\xFF", false, u"" },
        Utf8Row { "TruncatedThreeByteRejected", "\xE3\x81", false, u"" },
        Utf8Row { "ThreeByteLeadWithOneContinuationRejected", "\xE3\x81x", false, u"" },
        Utf8Row { "TwoByteLeadAtEndRejected", "a\xCE", false, u"" }),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace

namespace {

TEST(RoundTripsThroughWide, TellsTextThatASaveWouldChange)
{
    // Constructed locally because this test does not use the fixture; the checks up to SetCodePage
    // run in its starting code page.
    TestEnvironment env;
    EXPECT_TRUE(RoundTripsThroughWide(""));
    EXPECT_TRUE(RoundTripsThroughWide("caf\xc3\xa9\r\nplain"));
    EXPECT_FALSE(RoundTripsThroughWide("caf\xe9"));
    // Conversion stops at the first NUL, so these three bytes would come back as "a" alone.
    EXPECT_FALSE(RoundTripsThroughWide(std::string("a\0b", 3)));
    // The same byte E9 that failed above is a complete character in CP1252, so now it survives.
    env.SetCodePage("CP1252");
    EXPECT_TRUE(RoundTripsThroughWide("caf\xe9"));
}

} // namespace
