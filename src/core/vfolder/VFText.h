// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the virtual folder stages: message table entries and decimal numbers (parsed
// by text/Decimal.h).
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
