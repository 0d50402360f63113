// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cheap first look before the regular expression engine: the literal texts one of
// which every match of a pattern must contain ("budget" for "budget", "walrus",
// "quokka" and "narwhal" for "walrus|quokka|narwhal", "Debian" and "Ubuntu" for
// "(Debian|Ubuntu) [0-9]+", "Harbor" for "Harbor\s+Lights" ...). A text holding none
// of them cannot match, and is answered without running the engine; a text holding one
// is left to the engine, which decides (on the lines holding one, when no match can
// span lines). Only patterns read with certainty give literals; anything unusual (inline
// options, escapes other than of punctuation, classes and back-references, intervals
// that are not plain numbers) gives none, and the filter then passes every text.
//
// Ignore-case compares with the 26 ASCII letters folded, the engine's own folding.
// Bytes are the system code page's; in a code page whose trail bytes may look like
// ASCII (Shift_JIS and the other double-byte ones) only all-ASCII patterns give
// literals. Searching all byte positions finds a superset of the character-aligned
// matches, so the filter never hides a match.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/MultiLiteralScanner.h"
#include "search/PatternLiterals.h"

class LiteralPrefilter
{
public:
    // `asciiSafe`: every byte below 0x80 is a whole character (UTF-8, single-byte code
    // pages). False (no filter) when no set of literals can be told for certain.
    bool Init(std::string_view pattern, bool ignoreCase, bool asciiSafe);
    void Reset();
    [[nodiscard]] bool IsActive() const { return !m_literals.empty(); }
    // False only when text[0, length) holds none of the literals. Without literals, true.
    [[nodiscard]] bool MayMatch(const char* text, size_t length) const;
    // Where the leftmost literal starting at `from` or later begins, or
    // MultiLiteralScanner::kNotFound.
    [[nodiscard]] size_t Find(const char* text, size_t length, size_t from) const;
    // Whether no match can hold a line feed (see MayMatchLineFeed): every match then lies
    // on one line that holds one of the literals.
    [[nodiscard]] bool WithinLines() const { return m_withinLines; }
    // The literals, folded to lower case under ignore-case (for tests).
    [[nodiscard]] const std::vector<std::string>& Literals() const { return m_literals; }

private:
    std::vector<std::string> m_literals;
    MultiLiteralScanner m_scanner;
    bool m_withinLines = false;
};
