#pragma once
// The built-in English user texts; entry n is text n (entry 0 is unused and empty).
#include <array>
#include <string_view>

extern const std::array<std::u16string_view, 406> kBuiltinMessages;
