// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/WString.h"

#include <new>
#include <stdexcept>

#include "platform/LastError.h"

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

template <typename Build> bool WString::Replace(Build build)
{
    try {
        std::u16string fresh = build();
        // Reached only when build() succeeded; the views it read from may point into the old text,
        // which is freed no earlier than here.
        m_text = std::move(fresh);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) { }
    m_text.reset();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

bool WString::Alloc(size_t n)
{
    // Dropped before the allocation, so the old and new text need not fit in memory together.
    m_text.reset();
    return Replace([n] { return std::u16string(n, u'\0'); });
}

bool WString::Set(std::u16string_view s)
{
    return Replace([s] { return std::u16string(s); });
}

bool WString::Set(const WString& other)
{
    if (this == &other)
        return true;
    if (other.IsNull()) {
        m_text.reset();
        return true;
    }
    return Set(other.View());
}

bool WString::Append(std::u16string_view s)
{
    if (!m_text)
        return Set(s);
    try {
        // Growing a separate string keeps the old value intact on failure and lets s be a part of
        // this string.
        std::u16string fresh;
        fresh.reserve(m_text->size() + s.size());
        fresh.append(*m_text).append(s);
        m_text = std::move(fresh);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) { }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

bool WString::Join(std::u16string_view a, std::u16string_view b)
{
    return Join(a, b, {}, {});
}

bool WString::Join(std::u16string_view a, std::u16string_view b, std::u16string_view c)
{
    return Join(a, b, c, {});
}

bool WString::Join(
    std::u16string_view a, std::u16string_view b, std::u16string_view c, std::u16string_view d)
{
    return Replace([&] {
        std::u16string fresh;
        fresh.reserve(a.size() + b.size() + c.size() + d.size());
        fresh.append(a).append(b).append(c).append(d);
        return fresh;
    });
}

bool WString::SetDirectoryPart(std::u16string_view path)
{
    size_t slash = path.rfind(u'\\');
    return Set(
        slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1));
}

bool WString::SetBaseName(std::u16string_view path)
{
    size_t slash = path.rfind(u'\\');
    std::u16string_view last = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // Only the last part is searched: "a.b\memo" gives "memo", and "memo.tar.gz" gives "memo.tar".
    // A name such as ".txt" becomes empty, not null.
    size_t dot = last.rfind(u'.');
    if (dot != std::u16string_view::npos)
        last = last.substr(0, dot);
    return Set(last);
}

void WString::CutExtension()
{
    // The characters are not checked, so the caller must know that a four-character extension is
    // there. A text of exactly 4 characters is kept.
    if (m_text && m_text->size() > 4)
        m_text->resize(m_text->size() - 4);
}

void WString::StripNumberSuffix()
{
    if (!m_text || m_text->empty() || m_text->back() != u')')
        return;
    // Starts at the ")" and walks back over the digits. In "memo(12)" i goes from 7 to 5, the "("
    // is found at 4, and four characters remain. "memo(1a)" stops at once and is left alone.
    size_t i = m_text->size() - 1;
    while (i > 0 && IsDigit((*m_text)[i - 1]))
        --i;
    if (i > 0 && (*m_text)[i - 1] == u'(')
        m_text->resize(i - 1);
}

void WString::StripTrailingBackslashes()
{
    if (!m_text)
        return;
    while (!m_text->empty() && m_text->back() == u'\\')
        m_text->pop_back();
}

void WString::TruncateAtNul()
{
    if (!m_text)
        return;
    size_t nul = m_text->find(u'\0');
    if (nul != std::u16string::npos)
        m_text->resize(nul);
}

void WString::Truncate(size_t n)
{
    // Without the length test, resize would pad a shorter string with NULs.
    if (m_text && n < m_text->size())
        m_text->resize(n);
}

std::optional<std::u16string> WString::Take()
{
    std::optional<std::u16string> out = std::move(m_text);
    // A moved-from optional still counts as holding a value, so the reset is what makes the string
    // null.
    m_text.reset();
    return out;
}

WString DuplicateString(std::u16string_view s)
{
    WString copy;
    (void)copy.Set(s); // a failure leaves it null with the last error set
    return copy;
}
