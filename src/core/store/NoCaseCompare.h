// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Comparison of UTF-16 names without regard to case, as the listing order and URI
// equality need it: each unit is folded to lower case (full Unicode simple folding for
// the Basic Multilingual Plane, independent of the process locale) and the folded units
// are compared by value.
#include <string_view>

[[nodiscard]] char16_t FoldCase(char16_t c);
// <0, 0 or >0 as a comes before, equals or follows b.
[[nodiscard]] int CompareNoCase(std::u16string_view a, std::u16string_view b);
[[nodiscard]] bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// The ASCII-only variant, for extensions and the scheme.
[[nodiscard]] bool EqualsAsciiNoCase(std::u16string_view a, std::u16string_view b);
