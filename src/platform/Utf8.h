// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internal to the platform layer: strict UTF-8 decoding and encoding of one code point.
#include <cstddef>
#include <string_view>

namespace utf8 {

// Decodes the well-formed sequence at the start of `s` (overlong forms, encoded
// surrogates and values above U+10FFFF are ill-formed). Returns its length, or 0 when
// ill-formed; then `*badLength` is the length of the maximal ill-formed prefix to
// replace with one U+FFFD (at least 1).
inline size_t Decode(std::string_view s, char32_t* cp, size_t* badLength = nullptr)
{
    unsigned char b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    size_t len;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        if (badLength)
            *badLength = 1;
        return 0;
    }
    for (size_t i = 1; i < len; ++i) {
        unsigned char b = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
        if (i >= s.size() || b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) {
            if (badLength)
                *badLength = i;
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    *cp = c;
    return len;
}

template <typename Out> void Encode(char32_t c, Out&& put)
{
    if (c < 0x80) {
        put(char(c));
    } else if (c < 0x800) {
        put(char(0xC0 | (c >> 6)));
        put(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        put(char(0xE0 | (c >> 12)));
        put(char(0x80 | ((c >> 6) & 0x3F)));
        put(char(0x80 | (c & 0x3F)));
    } else {
        put(char(0xF0 | (c >> 18)));
        put(char(0x80 | ((c >> 12) & 0x3F)));
        put(char(0x80 | ((c >> 6) & 0x3F)));
        put(char(0x80 | (c & 0x3F)));
    }
}

} // namespace utf8
