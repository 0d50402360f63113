// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one parser for the numbers typed into dialogs and read from definition files:
// leading blanks, an optional sign, then the leading digits ("12ab" is 12; "" and "x"
// are 0). What differs between the callers is the rule.
#include <cstdint>
#include <limits>
#include <string_view>

struct DecimalRule
{
    // Blanks skipped before the sign: space and \t..\r, or only space and tab.
    bool skipAllAsciiSpace = true;
    // The result saturates to [minValue, maxValue].
    int64_t minValue = std::numeric_limits<int32_t>::min();
    int64_t maxValue = std::numeric_limits<int32_t>::max();
};

// Definition files and the filter dialogs: any ASCII blank, the whole int32 range.
inline constexpr DecimalRule kInt32Decimal {};
// The option pages: space and tab only, symmetric around zero (no INT32_MIN).
inline constexpr DecimalRule kOptionPageDecimal { false, -std::numeric_limits<int32_t>::max(),
    std::numeric_limits<int32_t>::max() };

[[nodiscard]] int64_t ParseDecimal(std::u16string_view text, const DecimalRule& rule);
