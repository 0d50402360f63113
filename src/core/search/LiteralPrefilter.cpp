// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/LiteralPrefilter.h"

namespace {

// Init turns a pattern into literals, folded by FoldAscii under ignore-case, and loads them into
// the scanner that MayMatch and Find query. It resets first, so a refused pattern leaves the
// filter inactive and MayMatch passes every text.
char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

} // namespace

bool LiteralPrefilter::Init(std::string_view pattern, bool ignoreCase, bool asciiSafe)
{
    Reset();
    // The split reads "|" and "\" as such, which only all-ASCII patterns allow in the
    // double-byte code pages (RequiredLiteralSet checks it).
    std::optional<std::vector<std::string>> set = RequiredLiteralSet(pattern, asciiSafe);
    if (!set)
        return false;
    if (ignoreCase)
        for (std::string& literal : *set)
            for (char& c : literal)
                c = FoldAscii(c);
    m_literals = std::move(*set);
    m_scanner.Init(m_literals, ignoreCase);
    // Without asciiSafe this stays false whatever the pattern holds, so a caller cannot then
    // narrow its search to single lines.
    m_withinLines = asciiSafe && !MayMatchLineFeed(pattern);
    return true;
}

void LiteralPrefilter::Reset()
{
    m_literals.clear();
    m_scanner.Reset();
    m_withinLines = false;
}

bool LiteralPrefilter::MayMatch(const char* text, size_t length) const
{
    return m_literals.empty() || m_scanner.Find(text, length, 0) != MultiLiteralScanner::kNotFound;
}

size_t LiteralPrefilter::Find(const char* text, size_t length, size_t from) const
{
    return m_scanner.Find(text, length, from);
}
