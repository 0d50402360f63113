// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/StringUtil.h"

#include "platform/CodePage.h"
#include "platform/LastError.h"

void StripTrailingBackslashes(char16_t* buffer)
{
    if (!buffer)
        return;
    size_t n = std::char_traits<char16_t>::length(buffer);
    // The n > 0 test lets a buffer of nothing but backslashes end up empty.
    while (n > 0 && buffer[n - 1] == u'\\')
        buffer[--n] = u'\0';
}

void StripTrailingBackslashes(std::u16string& text)
{
    while (!text.empty() && text.back() == u'\\')
        text.pop_back();
}

void TrimTrailingSpaces(char16_t* text)
{
    if (!text)
        return;
    // Start of the current run of spaces, forgotten at the next other character. Only a run that
    // reaches the end is still set after the loop, so "a b  " is cut after the "b".
    char16_t* runStart = nullptr;
    for (char16_t* p = text; *p; p = const_cast<char16_t*>(CharNextW(p))) {
        if (*p == u' ') {
            if (!runStart)
                runStart = p;
        } else {
            runStart = nullptr;
        }
    }
    if (runStart)
        *runStart = u'\0';
}

void TrimTrailingSpaces(std::u16string& text)
{
    // A space is never part of a surrogate pair, so scanning back by code unit finds
    // the same cut as stepping forward by character.
    size_t n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    text.resize(n);
}

std::optional<size_t> FindFirstBackslash(std::u16string_view text)
{
    size_t pos = text.find(u'\\');
    if (pos == std::u16string_view::npos)
        return std::nullopt;
    return pos;
}

std::u16string CopyDirectoryPart(std::u16string_view path)
{
    size_t slash = path.rfind(u'\\');
    if (slash == std::u16string_view::npos)
        return {};
    return std::u16string(path.substr(0, slash + 1));
}

bool CopyDirectoryPart(std::u16string_view path, char16_t* out, size_t capacity)
{
    if (!out || capacity == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    size_t slash = path.rfind(u'\\');
    // A path without a backslash is not an error: n is 0 and the result is an empty string.
    size_t n = slash == std::u16string_view::npos ? 0 : slash + 1;
    // One more for the terminator: "ab\" needs a capacity of 4.
    if (n + 1 > capacity) {
        out[0] = u'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::char_traits<char16_t>::copy(out, path.data(), n);
    out[n] = u'\0';
    return true;
}
