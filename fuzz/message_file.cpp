// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the message-file decoding and checks that the table stays
// whole: every text 1..287 present and terminated, nothing outside the range.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "messages/MessageManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MessageManager table;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    table.LoadFromBytes(bytes);
    if (table.Get(0) != nullptr || table.Get(MessageManager::kCount + 1) != nullptr)
        std::abort();
    for (unsigned n = 1; n <= MessageManager::kCount; ++n) {
        const char16_t* text = table.Get(n);
        std::u16string_view full = table.GetFull(n);
        if (text == nullptr || text != full.data() || text[full.size()] != u'\0')
            std::abort();
        size_t parts = 0;
        for (std::u16string_view part : table.GetList(n))
            parts += part.size() + 1;
        if (parts > full.size() + 1)
            std::abort();
    }
    return 0;
}
