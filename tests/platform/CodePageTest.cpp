// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/LastError.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"

namespace {

// Converts text between UTF-16 and the bytes of the current code page in both directions, and
// steps through UTF-16 by character. ToBytes and ToWide work in two passes: a call with a null
// buffer asks for the size, then a second call fills exactly that much and must report the same
// count. A test picks its code page with env.SetCodePage before it converts; until then the
// conversions run as UTF-8. A result of 0 can mean several failures, so the tests tell them apart
// with GetLastError straight after the call.
class CodePageTest : public testing::Test
{
protected:
    TestEnvironment env;

    static std::string ToBytes(std::u16string_view text)
    {
        // The length is passed, so the count leaves out a terminator: u"é" gives 2 in UTF-8.
        int needed = WideCharToMultiByte(text.data(), int(text.size()), nullptr, 0);
        std::string out(size_t(needed), '\0');
        // Empty or failed input gives 0; the second call is then skipped and the result is an
        // empty string.
        if (needed > 0) {
            EXPECT_EQ(
                WideCharToMultiByte(text.data(), int(text.size()), out.data(), needed), needed);
        }
        return out;
    }
    static std::u16string ToWide(std::string_view bytes)
    {
        // Counts UTF-16 units, not characters: the four UTF-8 bytes of U+1F4DD need 2.
        int needed = MultiByteToWideChar(bytes.data(), int(bytes.size()), nullptr, 0);
        std::u16string out(size_t(needed), u'\0');
        if (needed > 0) {
            EXPECT_EQ(
                MultiByteToWideChar(bytes.data(), int(bytes.size()), out.data(), needed), needed);
        }
        return out;
    }
};

// Each row is checked in both directions, so text and bytes must be exact counterparts.
// Conversions that lose something belong in LossyRow.
struct ConversionRow
{
    const char* name;
    const char* codePage; // nullptr: the default
    std::u16string_view text;
    std::string bytes;
    CodePageKind kind;
};
VELLU_PRINTABLE_ROW(ConversionRow)

class Conversions : public CodePageTest, public testing::WithParamInterface<ConversionRow>
{
};

// U+FF71 takes three bytes in UTF-8 but one in CP932, so no fixed ratio of units to bytes would
// pass. In Cp932MixedLine the literal is split before "1", because a hex escape would otherwise
// swallow the digit.
const ConversionRow kConversionRows[] = {
    { "Utf8Hiragana", nullptr, u"あ", "\xE3\x81\x82", CodePageKind::Utf8 },
    { "Utf8HalfWidthKatakana", nullptr, u"ｱ", "\xEF\xBD\xB1", CodePageKind::Utf8 },
    { "Utf8EAcute", nullptr, u"é", "\xC3\xA9", CodePageKind::Utf8 },
    { "Utf8OutsideTheBasicPlane", nullptr, u"\U0001F4DD", "\xF0\x9F\x93\x9D", CodePageKind::Utf8 },
    { "Cp932Hiragana", "CP932", u"あ", "\x82\xA0", CodePageKind::ShiftJis },
    { "Cp932HalfWidthKatakanaIsOneByte", "CP932", u"ｱ", "\xB1", CodePageKind::ShiftJis },
    { "Cp932KeepsBackslash", "CP932", u"a\\b", "a\\b", CodePageKind::ShiftJis },
    { "Cp932MixedLine", "CP932", u"メモ1",
        "\x83\x81\x83\x82"
        "1",
        CodePageKind::ShiftJis },
    { "Cp1252EAcute", "CP1252", u"é", "\xE9", CodePageKind::SingleByte },
    { "Cp1252Euro", "CP1252", u"€", "\x80", CodePageKind::SingleByte },
};

TEST_P(Conversions, EncodeAndDecodeWithRealCounts)
{
    const ConversionRow& row = GetParam();
    if (row.codePage)
        env.SetCodePage(row.codePage);
    EXPECT_EQ(SystemCodePageKind(), row.kind);
    // The size query alone must already give the real count: メモ1 in CP932 is 3 units and 2 + 2 + 1
    // = 5 bytes.
    EXPECT_EQ(int(row.bytes.size()),
        WideCharToMultiByte(row.text.data(), int(row.text.size()), nullptr, 0));
    EXPECT_EQ(ToBytes(row.text), row.bytes);
    EXPECT_EQ(int(row.text.size()),
        MultiByteToWideChar(row.bytes.data(), int(row.bytes.size()), nullptr, 0));
    EXPECT_EQ(ToWide(row.bytes), row.text);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Conversions, testing::ValuesIn(kConversionRows),
    [](const auto& p) { return std::string(p.param.name); });

// Checked from text to bytes only, since a replaced character cannot be recovered from its bytes.
struct LossyRow
{
    const char* name;
    const char* codePage;
    std::u16string_view text;
    std::string bytes;
};

TEST_F(CodePageTest, CharactersTheCodePageCannotHoldBecomeQuestionMarks)
{
    // A surrogate pair is one character and gives one question mark, not two. A lone surrogate
    // also gives one; UTF-8 can hold U+FFFD, so there it becomes EF BF BD instead.
    const LossyRow rows[] = {
        { "Cp1252Hiragana", "CP1252", u"aあb", "a?b" },
        { "Cp1252HalfWidthKatakana", "CP1252", u"ｱ", "?" },
        { "Cp932EAcute", "CP932", u"é", "?" },
        { "Cp932PairIsOneCharacter", "CP932", u"x\U0001F4DDy", "x?y" },
        { "Cp932LoneSurrogate", "CP932", u"x\xD800y", "x?y" },
        { "Utf8LoneSurrogateBecomesReplacement", "UTF-8", u"x\xDC00y", "x\xEF\xBF\xBDy" },
    };
    for (const LossyRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Set for each row, because the choice made by the row before is still in force.
        env.SetCodePage(row.codePage);
        EXPECT_EQ(ToBytes(row.text), row.bytes);
    }
}

TEST_F(CodePageTest, BytesTheCodePageCannotDecodeBecomeItsDefaultCharacter)
{
    // The literal is split because "b" is a hex digit and would be read as part of the escape.
    EXPECT_EQ(ToWide("a\xFF"
                     "b"),
        u"a\xFFFD"
        u"b");
    EXPECT_EQ(ToWide("\xE3\x81"), u"\xFFFD"); // a cut-off sequence is one replacement
    // C0 cannot start a valid sequence, so both bytes are replaced one by one, while E3 81 above
    // is a valid beginning and counts once.
    EXPECT_EQ(ToWide("\xC0\xAF"), u"\xFFFD\xFFFD");
    env.SetCodePage("CP932");
    // In CP932 the default character is U+30FB, not U+FFFD.
    EXPECT_EQ(ToWide("a\x82"), u"a\x30FB"); // lead byte at the end
    // A byte CP1252 leaves undefined survives a load and save.
    env.SetCodePage("CP1252");
    std::u16string wide = ToWide("\x81");
    EXPECT_EQ(wide, u"\x0081");
    EXPECT_EQ(ToBytes(wide), "\x81");
}

// ASCII runs are taken eight bytes at a time: a character or a bad byte at every offset
// of a run, and at its ends, must decode as alone.
TEST_F(CodePageTest, Utf8InsideAsciiRunsAtEveryOffset)
{
    for (std::string_view odd : { "\xC3\xA9", "\xF0\x9F\x93\x9D", "\xFF", "\xE3\x81" }) {
        // Decoded alone, the odd bytes give the reference for every offset; the tests above pin
        // the values themselves.
        std::u16string oddWide = ToWide(odd);
        // Offsets 0 to 17 pass through two whole blocks of eight and into a third. The nine bytes
        // that follow are one more block and one left over.
        for (size_t before = 0; before <= 17; ++before) {
            SCOPED_TRACE(before);
            std::string bytes = std::string(before, 'a') + std::string(odd) + std::string(9, 'b');
            EXPECT_EQ(
                ToWide(bytes), std::u16string(before, u'a') + oddWide + std::u16string(9, u'b'));
        }
    }
}

TEST_F(CodePageTest, NegativeLengthIncludesTheTerminator)
{
    char16_t out[8] = {};
    // With -1 the input ends at its zero, which is converted and counted too: "a", "b" and the
    // terminator make 3.
    EXPECT_EQ(MultiByteToWideChar("ab", -1, out, 8), 3);
    EXPECT_EQ(std::u16string(out), u"ab");
    char bytes[8] = {};
    EXPECT_EQ(WideCharToMultiByte(u"é", -1, bytes, 8), 3);
    EXPECT_STREQ(bytes, "\xC3\xA9");
}

TEST_F(CodePageTest, TooSmallBufferFailsWithInsufficientBuffer)
{
    char16_t out[1];
    EXPECT_EQ(MultiByteToWideChar("ab", 2, out, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Fewer units than bytes, one short; a surrogate pair that would be cut in two.
    char16_t two[2];
    // C3 A9 is one unit, so the four bytes need 3 and a buffer of 2 is one short.
    EXPECT_EQ(MultiByteToWideChar("\xC3\xA9"
                                  "ab",
                  4, two, 2),
        0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The pair needs 2 units; with room for one the call must fail, not write half a character.
    EXPECT_EQ(MultiByteToWideChar("\xF0\x9F\x98\x80", 4, out, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar("\xF0\x9F\x98\x80", 4, two, 2), 2);
    // No terminator is written for a given length, so the string is built with an explicit size.
    EXPECT_EQ(std::u16string(two, 2), u"\U0001F600");
    char bytes[2];
    // In UTF-8 this character takes three bytes, one more than fits.
    EXPECT_EQ(WideCharToMultiByte(u"あ", 1, bytes, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A length of 0 also returns 0, and only the last error tells it from a buffer that is too
    // small.
    EXPECT_EQ(MultiByteToWideChar("ab", 0, out, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CodePageTest, NamesAndFallback)
{
    EXPECT_STREQ(SystemCodePageName(), "UTF-8");
    env.SetCodePage("CP932");
    EXPECT_STREQ(SystemCodePageName(), "CP932");
    // Another name for the same encoding must lead to the same kind as CP932.
    env.SetCodePage("SHIFT_JIS");
    EXPECT_EQ(SystemCodePageKind(), CodePageKind::ShiftJis);
    env.SetCodePage("CP936");
    EXPECT_EQ(SystemCodePageKind(), CodePageKind::OtherMultiByte);
    // An unknown name falls back to UTF-8 in both kind and name; CP936 from the step before must
    // not stay in force.
    env.SetCodePage("NO-SUCH-CODE-PAGE");
    EXPECT_EQ(SystemCodePageKind(), CodePageKind::Utf8);
    EXPECT_STREQ(SystemCodePageName(), "UTF-8");
}

TEST_F(CodePageTest, ConvertsOnSeveralThreadsAtOnce)
{
    env.SetCodePage("CP932");
    std::vector<std::thread> threads;
    // One slot for each thread, so no two threads write the same int and no lock is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                char16_t out[8];
                // 82 A0 is one character and B1 another, so three bytes give 2 units.
                int n = MultiByteToWideChar("\x82\xA0\xB1", 3, out, 8);
                if (n != 2 || out[0] != u'あ' || out[1] != u'ｱ')
                    ++failures[size_t(t)];
            }
        });
    }
    // All threads must end before the counts are read and before the vector they refer to goes
    // away.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST_F(CodePageTest, CharNextStepsOverASurrogatePair)
{
    // The units are "a" at 0, the pair at 1 and 2, "b" at 3 and the terminator at 4, so the second
    // step moves by two.
    const char16_t text[] = u"a\U0001F4DDb";
    const char16_t* p = CharNextW(text);
    EXPECT_EQ(p, text + 1);
    p = CharNextW(p);
    EXPECT_EQ(p, text + 3);
    p = CharNextW(p);
    EXPECT_EQ(*p, 0);
    // At the terminator the pointer stays put, so a loop of steps cannot run past the end.
    EXPECT_EQ(CharNextW(p), p);
}

} // namespace
