// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"
#include "text/CodePageText.h"

namespace {

// Checks SurvivesWideRoundTrip and PrepareForRewrite against the real conversion to wide text and
// back. The first tells from the bytes whether that trip would return them unchanged; the second
// replaces the bytes with the trip's result and also hands out the first line.
struct RoundTripRow
{
    const char* name;
    std::string bytes;
    bool survives; // in the UTF-8 code page
};

class SurvivesWideRoundTripTest : public ::testing::TestWithParam<RoundTripRow>
{
};

TEST_P(SurvivesWideRoundTripTest, OnlyForTextTheRoundTripGivesBackUnchanged)
{
    // In another code page the answers differ: in CP1252, for one, the byte E9 is a whole
    // character and would survive.
    if (SystemCodePageKind() != CodePageKind::Utf8)
        GTEST_SKIP() << "the rows are UTF-8";
    const RoundTripRow& row = GetParam();
    EXPECT_EQ(SurvivesWideRoundTrip(row.bytes), row.survives);
    if (row.survives) {
        // The claim is checked against the real conversion.
        SecureWString wide;
        SecureAString back;
        ASSERT_TRUE(ToWideString(row.bytes, wide));
        ASSERT_TRUE(ToCodePageString(wide.View(), back));
        EXPECT_EQ(back.View(), row.bytes);
    }
}

// C0 AF and E0 80 AF are overlong spellings of "/", and F4 90 80 80 would be U+110000, one past
// the last code point.
INSTANTIATE_TEST_SUITE_P(Rows, SurvivesWideRoundTripTest,
    ::testing::Values(RoundTripRow { "Ascii", "plain\r\ntext", true },
        RoundTripRow { "Empty", "", true }, RoundTripRow { "TwoByte", "caf\xc3\xa9", true },
        RoundTripRow { "ThreeByte", "\xe6\x97\xa5\xe6\x9c\xac", true },
        RoundTripRow { "FourByte", "\xf0\x9f\x98\x80", true },
        RoundTripRow { "Nul", std::string("a\0b", 3), false },
        RoundTripRow { "CutSequence", "caf\xc3", false },
        RoundTripRow { "Overlong", "\xc0\xaf", false },
        RoundTripRow { "OverlongThreeByte", "\xe0\x80\xaf", false },
        RoundTripRow { "Surrogate", "\xed\xa0\x80", false },
        RoundTripRow { "PastUnicode", "\xf4\x90\x80\x80", false },
        RoundTripRow { "LoneTrailByte", "a\x80", false },
        RoundTripRow { "Latin1Byte", "caf\xe9", false }),
    [](const ::testing::TestParamInfo<RoundTripRow>& row) { return std::string(row.param.name); });

TEST(PrepareForRewriteTest, GivesWhatTheRoundTripGives_AndTheHeadlineLine)
{
    // Length 15 covers "cut at", the NUL and the eight characters after it.
    for (std::string text :
        { std::string("Title line\r\nbody \xc3\xa9\r\n"), std::string("Bad \xe9 byte\nsecond"),
            std::string("cut at\0 the NUL", 15), std::string() }) {
        SecureWString wide;
        SecureAString expected;
        ASSERT_TRUE(ToWideString(text, wide));
        ASSERT_TRUE(ToCodePageString(wide.View(), expected));

        SecureAString bytes;
        // PrepareForRewrite changes its argument, so it gets its own copy of the text.
        bytes.Assign(text);
        SecureWString firstLine;
        ASSERT_TRUE(PrepareForRewrite(bytes, firstLine));
        EXPECT_EQ(bytes.View(), expected.View());
        std::u16string_view all = wide.View();
        std::u16string_view line = firstLine.View();
        size_t end = all.find_first_of(u"\r\n");
        // Both sides are cut at the first CR or LF, so firstLine may run past the line end.
        // Without a break, npos takes the whole text.
        EXPECT_EQ(line.substr(0, line.find_first_of(u"\r\n")), all.substr(0, end));
    }
}

} // namespace
