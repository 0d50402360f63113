// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Decimal.h"

#include <algorithm>

namespace {

// Space and tab are skipped under either rule; the flag adds line feed, vertical tab, form feed
// and carriage return.
bool IsSkipped(char16_t c, bool allAsciiSpace)
{
    if (c == u' ' || c == u'\t')
        return true;
    return allAsciiSpace && c >= u'\t' && c <= u'\r';
}

} // namespace

int64_t ParseDecimal(std::u16string_view text, const DecimalRule& rule)
{
    size_t i = 0;
    while (i < text.size() && IsSkipped(text[i], rule.skipAllAsciiSpace))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Saturating the magnitude keeps long digit runs from overflowing.
    const int64_t limit = negative ? -rule.minValue : rule.maxValue;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The magnitude is at most `limit` before each step, so with 32-bit limits the product
        // stays far inside int64. "-9999999999" stops at 2147483648 and yields INT32_MIN.
        magnitude = magnitude * 10 + (text[i] - u'0');
        if (magnitude > limit)
            magnitude = limit;
    }
    return std::clamp(negative ? -magnitude : magnitude, rule.minValue, rule.maxValue);
}
