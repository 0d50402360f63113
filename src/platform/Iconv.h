// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internal to the platform layer: the one owner of an iconv conversion descriptor.
#include <cstddef>
#include <iconv.h>

class Iconv
{
public:
    Iconv(const char* toCode, const char* fromCode);
    ~Iconv();
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    [[nodiscard]] bool IsValid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // iconv(3): (size_t)-1 with errno EILSEQ, EINVAL or E2BIG, as the library reports.
    size_t Convert(const char** in, size_t* inLeft, char** out, size_t* outLeft);
    // Back to the initial shift state.
    void Reset();

private:
    iconv_t m_cd;
};
