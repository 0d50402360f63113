// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoCaseCompare.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace {

// Owns a fixed C.UTF-8 character-type locale, so folding does not depend on whatever
// locale the process runs in. Without it only ASCII letters fold.
class FoldingLocale
{
public:
    // When newlocale fails, the null locale is kept as a valid state: Lower then returns its input
    // and the destructor frees nothing.
    FoldingLocale()
        : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0)))
    { }
    ~FoldingLocale()
    {
        if (m_locale != static_cast<locale_t>(0))
            freelocale(m_locale);
    }
    FoldingLocale(const FoldingLocale&) = delete;
    FoldingLocale& operator=(const FoldingLocale&) = delete;

    [[nodiscard]] char16_t Lower(char16_t c) const
    {
        // Half of a surrogate pair is no character by itself, so characters beyond U+FFFF compare
        // by their exact units.
        if (m_locale == static_cast<locale_t>(0) || (c >= 0xD800 && c <= 0xDFFF))
            return c;
        wint_t lowered = towlower_l(static_cast<wint_t>(c), m_locale);
        // A result that does not fit one UTF-16 unit is dropped for the original unit, so folding
        // never changes a text's length.
        return lowered <= 0xFFFF ? static_cast<char16_t>(lowered) : c;
    }

private:
    locale_t m_locale;
};

const FoldingLocale& Folding()
{
    // Created at the first non-ASCII character and shared from then on; C++ makes this
    // initialization thread-safe.
    static const FoldingLocale folding;
    return folding;
}

char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

} // namespace

char16_t FoldCase(char16_t c)
{
    if (c < 0x80)
        return FoldAscii(c);
    return Folding().Lower(c);
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t ca = FoldCase(a[i]);
        char16_t cb = FoldCase(b[i]);
        // The first difference decides, by folded value: "_" (0x5F) comes before "B", which folds
        // to 0x62.
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // With an equal common part the shorter text comes first: "memo" before "memo2".
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool EqualsAsciiNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}
