// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StorePath.h"

// Cuts and tests path and URI text without touching the disk. The string_view results point into
// the caller's text, so they last only as long as it does; WithoutTrailingBackslashes alone
// returns a copy.
bool EndsWith(std::u16string_view text, std::u16string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    std::u16string_view tail = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char16_t c = tail[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        // Only the text's letter was lowered, so a capital A to Z in `suffix` can never match.
        if (c != suffix[i])
            return false;
    }
    return true;
}

bool IsFolderURI(std::u16string_view uri)
{
    return !uri.empty() && uri.back() == u'/';
}

std::u16string_view FolderPrefix(std::u16string_view path)
{
    size_t slash = path.find_last_of(u'\\');
    // "a\b.txt" gives "a\" here and "b.txt" from LastPart: the two joined are the path again.
    return slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1);
}

std::u16string_view LastPart(std::u16string_view path)
{
    size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string WithoutTrailingBackslashes(std::u16string_view path)
{
    while (!path.empty() && path.back() == u'\\')
        path.remove_suffix(1);
    return std::u16string(path);
}

bool HasDotSegment(std::u16string_view path)
{
    // One pass: every note a walk finds is checked.
    size_t dots = 0;
    // Starts true for an empty part too, so the count decides: "a//b" has 0 dots and "..." has 3,
    // and both pass, while "a/../b" stops at the second slash.
    bool onlyDots = true;
    for (char16_t c : path) {
        if (c == u'/' || c == u'\\') {
            if (onlyDots && (dots == 1 || dots == 2))
                return true;
            dots = 0;
            onlyDots = true;
        } else if (c == u'.') {
            ++dots;
        } else {
            onlyDots = false;
        }
    }
    // The last part has no separator after it to trigger the test.
    return onlyDots && (dots == 1 || dots == 2);
}
