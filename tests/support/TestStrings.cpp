// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestStrings.h"

#include <cstdio>

// Converts between UTF-16 and UTF-8 and prints UTF-16 text for failed comparisons. Utf8 and U16
// walk their input one code point at a time and put U+FFFD where a unit or byte sequence does not
// fit the encoding's pattern, so bad input gives visible output rather than an error.
// PrintUtf16Readably decides per character whether to escape it and leaves ordinary text to Utf8.
std::string Utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i skips
            // the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string U16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The number of continuation bytes that the lead byte announces; 9 marks a byte that
        // cannot start a sequence.
        size_t extra = b < 0x80  ? 0
            : (b & 0xE0) == 0xC0 ? 1
            : (b & 0xF0) == 0xE0 ? 2
            : (b & 0xF8) == 0xF0 ? 3
                                 : 9;
        char32_t c = extra == 0 ? b
            : extra == 1        ? (b & 0x1F)
            : extra == 2        ? (b & 0x0F)
                                : (b & 0x07);
        bool ok = extra != 9 && i + extra < utf8.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(utf8[i + k]);
            ok = (t & 0xC0) == 0x80;
            // For 0xE2 0x82 0xAC, c goes from 0x02 to 0x82 to 0x20AC.
            c = (c << 6) | (t & 0x3F);
        }
        if (!ok) {
            // Moves on by a single byte, so decoding resumes at the next possible start; a cut-off
            // 0xE2 0x82 gives two U+FFFD.
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            // 0x1F600 becomes 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

void PrintUtf16Readably(std::u16string_view text, std::ostream* os)
{
    *os << "u\"";
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF;
        char buf[16];
        // A pair goes to Utf8 whole, since either half alone would come out as U+FFFD.
        if (pair) {
            *os << Utf8(text.substr(i, 2));
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c < 0x20 || c == 0x7F) {
            // A line feed prints as \x000A.
            std::snprintf(buf, sizeof buf, "\\x%04X", unsigned(c));
            *os << buf;
        } else if (c == u'"' || c == u'\\') {
            *os << '\\' << char(c);
        } else {
            *os << Utf8(text.substr(i, 1));
        }
    }
    *os << '"';
}
