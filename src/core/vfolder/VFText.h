#pragma once
// Texts of the virtual folder stages: message table entries and decimal numbers.
#include <cstdint>
#include <string>
#include <string_view>

// Message `number` of the message table (empty when out of range).
[[nodiscard]] std::u16string VFMessage(unsigned number);
// Message `number` with its first "%d" replaced by `value` (a text without "%d" is
// returned as it is).
[[nodiscard]] std::u16string VFFormatMessage(unsigned number, int32_t value);
// `value` in decimal, as "%d" writes it.
void AppendDecimal(std::u16string& out, int64_t value);
// Reads like _wtol: leading white space, an optional sign, digits up to the first other
// character; no digits gives 0. Values beyond 32 bits are clamped.
[[nodiscard]] int32_t ParseDecimal(std::u16string_view text);
