// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Iconv.h"

// Owns one iconv descriptor from open to close; a failed open leaves the value IsValid tests for,
// and the destructor then skips iconv_close.
Iconv::Iconv(const char* toCode, const char* fromCode)
    : m_cd(iconv_open(toCode, fromCode))
{ }

Iconv::~Iconv()
{
    if (IsValid())
        iconv_close(m_cd);
}

size_t Iconv::Convert(const char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    return iconv(m_cd, const_cast<char**>(in), inLeft, out, outLeft);
}

void Iconv::Reset()
{
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
}
