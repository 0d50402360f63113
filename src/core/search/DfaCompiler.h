// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a regular expression (Ruby syntax, as the engine reads it) into an automaton
// over bytes whose matches include every match the engine can find, for the common
// subset of patterns: literals, classes with ranges, ".", "^" and "$" of a line, groups,
// alternation, "* + ? {m,n}" (lazy ones too: they do not change whether a line
// matches), ASCII case folding. Anything else (back-references, look-around, \b, inline
// options, possessive and atomic forms, negated classes, any way to take a line feed)
// is refused, and the caller keeps the engine alone.
//
// A character of several bytes is read as the engine steps over it: its first byte
// tells its length (`charLength`), whatever follows. Where the text holds a line feed
// inside such a character (ill-formed text) the automaton reaches its bail state: no
// line of that text can then be told apart, and the caller asks the engine about the
// whole text. Classes are widened to every character of several bytes when they hold
// any character beyond ASCII (or any that Unicode might add, as \w and [:alpha:]), so
// the automaton may pass lines the engine refuses, never the reverse.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct ByteNfa
{
    enum class Kind : uint8_t {
        Bytes, // one byte of `sets[set]`, then `out`
        Split, // both `out` and `out1`
        LineStart, // "^": on at a line's start, then `out`
        LineEnd, // "$": on before a line feed or at the text's end, then `out`
        Match,
        Bail, // a line feed inside a character: the lines cannot be told apart
    };
    struct State
    {
        Kind kind;
        uint32_t set; // Bytes
        uint32_t out;
        uint32_t out1; // Split
    };
    std::vector<State> states;
    std::vector<std::bitset<256>> sets;
    uint32_t start = 0;
};

// The first byte's character length (1 for every byte below 0x80), as the engine's
// encoding reads it; all ones for a single-byte code page.
using CharLengths = std::array<uint8_t, 256>;

// Nothing when the pattern lies outside the subset, is not well formed, or would make an
// automaton of more than `maxStates` states.
[[nodiscard]] std::optional<ByteNfa> CompileByteNfa(std::string_view pattern, bool ignoreCase,
    const CharLengths& charLength, size_t maxStates = 20000);
