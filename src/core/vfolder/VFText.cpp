#include "vfolder/VFText.h"

#include <limits>
#include <string_view>

#include "messages/MessageManager.h"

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
    do {
        buffer[n++] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        out.push_back(u'-');
    while (n > 0)
        out.push_back(buffer[--n]);
}

int32_t ParseDecimal(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return int32_t(value);
}
