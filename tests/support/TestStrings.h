// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 <-> UTF-16 for test messages and literals, and a printer so that a failed
// comparison of UTF-16 strings shows the text instead of code-unit escapes.
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

// Ill-formed input (a lone surrogate, a bad byte) becomes U+FFFD.
[[nodiscard]] std::string Utf8(std::u16string_view text);
[[nodiscard]] std::u16string U16(std::string_view utf8);

// Writes u"text" with control characters and lone surrogates escaped.
void PrintUtf16Readably(std::u16string_view text, std::ostream* os);

namespace testing::internal {
template <> class UniversalPrinter<std::u16string>
{
public:
    static void Print(const std::u16string& value, std::ostream* os)
    {
        PrintUtf16Readably(value, os);
    }
};
template <> class UniversalPrinter<std::u16string_view>
{
public:
    static void Print(std::u16string_view value, std::ostream* os)
    {
        PrintUtf16Readably(value, os);
    }
};
} // namespace testing::internal
