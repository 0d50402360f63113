#pragma once
// A cheap first look before the regular expression engine: the literal texts one of
// which every match of a pattern must contain ("budget" for "budget", "walrus",
// "quokka" and "narwhal" for "walrus|quokka|narwhal", "Harbor" for "Harbor\s+Lights"
// ...). A text holding none of them cannot match, and is answered without running the
// engine; a text holding one is left to the engine, which decides. Only patterns read
// with certainty give literals; anything unusual (inline options, look-around, escapes
// other than of punctuation, intervals that are not plain numbers) gives none, and the
// filter then passes every text.
//
// Ignore-case compares with the 26 ASCII letters folded, the engine's own folding.
// Bytes are the system code page's; in a code page whose trail bytes may look like
// ASCII (Shift_JIS and the other double-byte ones) only all-ASCII patterns give
// literals. Searching all byte positions finds a superset of the character-aligned
// matches, so the filter never hides a match.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LiteralPrefilter
{
public:
    // `asciiSafe`: every byte below 0x80 is a whole character (UTF-8, single-byte code
    // pages). False (no filter) when the pattern gives no literal for some branch.
    bool Init(std::string_view pattern, bool ignoreCase, bool asciiSafe);
    void Reset() { m_literals.clear(); }
    [[nodiscard]] bool IsActive() const { return !m_literals.empty(); }
    // False only when text[0, length) holds none of the literals. Without literals, true.
    [[nodiscard]] bool MayMatch(const char* text, size_t length) const;
    // The literals, folded to lower case under ignore-case (for tests).
    [[nodiscard]] const std::vector<std::string>& Literals() const { return m_literals; }

private:
    std::vector<std::string> m_literals;
    size_t m_longest = 0;
    bool m_ignoreCase = false;
};

// The longest literal that every match of `branch` (a pattern without top-level
// alternation) contains; empty when none can be told for certain.
[[nodiscard]] std::string RequiredLiteral(std::string_view branch, bool asciiSafe);
