// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFText.h"

#include <limits>
#include <string_view>

#include "messages/MessageManager.h"

// Fetches message texts and writes numbers into them. VFFormatMessage takes its text from
// VFMessage and puts the digits from AppendDecimal in place of the placeholder.
std::u16string VFMessage(unsigned number)
{
    return std::u16string(MessageManager::Instance().GetView(number));
}

std::u16string VFFormatMessage(unsigned number, int32_t value)
{
    std::u16string text = VFMessage(number);
    size_t at = text.find(u"%d");
    if (at == std::u16string::npos)
        return text;
    std::u16string digits;
    AppendDecimal(digits, value);
    text.replace(at, 2, digits);
    return text;
}

void AppendDecimal(std::u16string& out, int64_t value)
{
    char16_t buffer[24];
    size_t n = 0;
    // Work on the unsigned magnitude so that the most negative value has no overflow.
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    // Digits come out lowest first, and zero still yields one: -120 stores 0, 2, 1, then the sign
    // and a backward read give "-120".
    do {
        buffer[n++] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        out.push_back(u'-');
    while (n > 0)
        out.push_back(buffer[--n]);
}
