// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internal to the platform layer: comparison that folds only A-Z, for the fixed
// English words (verbs, folder names) the layer recognises.
#include <string_view>

inline bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? char16_t(a[i] + 32) : a[i];
        char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? char16_t(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}
