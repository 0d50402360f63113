// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one owner of an Oniguruma compiled pattern and its match region; nothing else in
// Vellu calls the library. Patterns and texts are code-page bytes; the encoding follows
// the system code page (Shift_JIS for CP932, UTF-8 for UTF-8, the matching double-byte
// encoding for the other East Asian code pages, single bytes otherwise), so a match
// never starts or ends inside a character. Ignore-case folds the 26 ASCII letters only.
//
// A pattern is compiled on one thread; a compiled pattern is then used by one thread at
// a time (the region is per object).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/LazyDfa.h"
#include "search/LiteralPrefilter.h"

struct re_pattern_buffer;
struct re_registers;
struct OnigEncodingTypeST;
struct OnigMatchParamStruct;

class RegexPattern
{
public:
    RegexPattern() = default;
    ~RegexPattern();
    RegexPattern(RegexPattern&& other) noexcept;
    RegexPattern& operator=(RegexPattern&& other) noexcept;
    RegexPattern(const RegexPattern&) = delete;
    RegexPattern& operator=(const RegexPattern&) = delete;

    // Compiles `pattern` (bytes in the system code page) with Ruby syntax, replacing any
    // previous pattern. False: nothing is held, `errorText` is the engine's own English
    // text, last error ERROR_NOT_ENOUGH_MEMORY when memory ran out, else
    // ERROR_INVALID_DATA.
    [[nodiscard]] bool Compile(std::string_view pattern, bool ignoreCase, std::string& errorText);
    [[nodiscard]] bool IsCompiled() const { return m_regex != nullptr; }
    void Reset();

    enum class Outcome { Found, NotFound, Failed };
    // The leftmost match that begins at `from` or later (forward), or the match that
    // begins closest to `from` at or before it (backward), in text[0, length). `from`
    // must be a character boundary (see the adjust helpers). A text on which the pattern
    // runs into the engine's retry limit does not match. Failed: the engine ran out of
    // memory; last error set.
    [[nodiscard]] Outcome SearchForward(
        const char* text, size_t length, size_t from, size_t& matchStart, size_t& matchEnd);
    [[nodiscard]] Outcome SearchBackward(
        const char* text, size_t length, size_t from, size_t& matchStart, size_t& matchEnd);

    // Whether the pattern matches anywhere in text[0, length). A text without any of
    // the literals a match needs is answered without the engine (LiteralPrefilter.h),
    // and when no match can span lines the engine tries only the lines holding one;
    // a pattern of top-level branches is answered branch by branch, which gives the
    // same answer several times faster (see PatternAlternatives.h). A pattern the byte
    // automaton reads (LazyDfa.h) has the engine try only the lines it passes.
    [[nodiscard]] Outcome Contains(const char* text, size_t length);

    // The first character boundary at or after `pos` / the start of the character that
    // holds `pos`, in the encoding the pattern was compiled for (pos <= length; without a
    // pattern, pos itself).
    [[nodiscard]] size_t NextCharBoundary(const char* text, size_t length, size_t pos) const;
    [[nodiscard]] size_t CharStart(const char* text, size_t length, size_t pos) const;
    // Whether the character of a byte before the line feed at `lineFeed` (ill-formed
    // text) would take that line feed in: the engine then steps over it.
    [[nodiscard]] bool ClaimsLineFeed(const char* text, size_t lineFeed) const;

private:
    void CompileBranches(std::string_view pattern, bool ignoreCase);
    void CompileAutomaton(std::string_view pattern, bool ignoreCase);
    [[nodiscard]] Outcome ContainsOnLiteralLines(const char* text, size_t length);
    [[nodiscard]] Outcome ContainsOnAutomatonLines(const char* text, size_t length);
    [[nodiscard]] bool LineFeedInCharacter(
        const char* text, size_t length, size_t lineStart, size_t lineEnd) const;
    [[nodiscard]] Outcome RunOnLine(
        const char* text, size_t length, size_t lineStart, size_t lineEnd);
    [[nodiscard]] Outcome Run(const char* text, size_t length, size_t from, size_t range,
        size_t& matchStart, size_t& matchEnd);

    re_pattern_buffer* m_regex = nullptr;
    re_registers* m_region = nullptr;
    OnigEncodingTypeST* m_encoding = nullptr;
    OnigMatchParamStruct* m_matchParam = nullptr;
    std::vector<RegexPattern> m_branches; // empty unless the split is exact
    LiteralPrefilter m_prefilter;
    LazyDfa m_dfa;
    bool m_dfaAfterLiterals = false; // the literals find the lines, the automaton checks them
    CharLengths m_charLength {}; // by first byte, in the pattern's encoding
};
