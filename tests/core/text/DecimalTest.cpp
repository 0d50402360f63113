// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

// Checks ParseDecimal, which reads a leading number and clamps it to a range instead of failing.
// Each row is parsed under two rules that differ in the blanks they skip and in their lowest
// value. Text without digits gives 0, so a caller cannot tell it from a written zero.
struct DecimalRow
{
    const char* name;
    std::u16string text;
    int64_t int32Rule; // kInt32Decimal
    // The lower bound here is -2147483647, one above INT32_MIN, so "-2147483648" comes back as
    // -kMax.
    int64_t pageRule; // kOptionPageDecimal
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name when a
// check fails.
void PrintTo(const DecimalRow& row, std::ostream* out)
{
    *out << row.name;
}

class DecimalTest : public ::testing::TestWithParam<DecimalRow>
{
};

TEST_P(DecimalTest, ParsesByTheCallersRule)
{
    const DecimalRow& row = GetParam();
    EXPECT_EQ(ParseDecimal(row.text, kInt32Decimal), row.int32Rule);
    EXPECT_EQ(ParseDecimal(row.text, kOptionPageDecimal), row.pageRule);
}

constexpr int64_t kMax = INT32_MAX;
constexpr int64_t kMin = INT32_MIN;

INSTANTIATE_TEST_SUITE_P(Rows, DecimalTest,
    ::testing::Values(DecimalRow { "Empty", u"", 0, 0 }, DecimalRow { "NoDigits", u"abc", 0, 0 },
        DecimalRow { "Plain", u"42", 42, 42 },
        DecimalRow { "StopsAtFirstNonDigit", u"12ab3", 12, 12 },
        DecimalRow { "SignsOnly", u"-", 0, 0 }, DecimalRow { "Minus", u"-17", -17, -17 },
        DecimalRow { "Plus", u"+17", 17, 17 }, DecimalRow { "SpaceAndTab", u" \t 5", 5, 5 },
        // Only the definition-file rule skips \n, \v, \f and \r.
        DecimalRow { "NewlineBeforeDigits", u"\r\n 7", 7, 0 },
        DecimalRow { "BlankBetweenSignAndDigits", u"- 3", 0, 0 },
        DecimalRow { "Int32Max", u"2147483647", kMax, kMax },
        DecimalRow { "AboveInt32Max", u"2147483648", kMax, kMax },
        DecimalRow { "Int32Min", u"-2147483648", kMin, -kMax },
        DecimalRow { "FarBelowInt32Min", u"-99999999999999999999999", kMin, -kMax },
        DecimalRow { "FarAboveInt32Max", u"99999999999999999999999", kMax, kMax },
        DecimalRow { "FullWidthDigitIsNoDigit", u"\uFF11", 0, 0 }),
    [](const ::testing::TestParamInfo<DecimalRow>& row) { return std::string(row.param.name); });

} // namespace
