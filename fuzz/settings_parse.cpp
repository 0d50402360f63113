// SPDX-License-Identifier: GPL-3.0-or-later
// Stored settings read back from the registry: the "WinSize2" text and the string
// lists of bookmarks and histories. Anything a user or another program left there
// must parse without crashing, and a decoded list must encode back to a list that
// decodes to the same strings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/Property.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2)
        text[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
    if (auto parsed = ParseWinSize(text)) {
        if (parsed->left < 0 || parsed->top < 0)
            std::abort();
        if (ParseWinSize(FormatWinSize(*parsed)).has_value() == false)
            std::abort();
    }

    auto list = DecodeStringList(data, size);
    auto bytes = EncodeStringList(list);
    if (DecodeStringList(bytes.data(), bytes.size()) != list)
        std::abort();
    return 0;
}
