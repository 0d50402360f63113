// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds the leftmost occurrence of any of several literals in one pass. Each literal is
// looked for by its rarest three neighbouring bytes (by how often bytes occur in
// ordinary text; a pair is too common in code, "un" of "union" in every "unsigned");
// the scan compares sixteen positions at a time against those of all literals and
// checks a literal only where they occur (the C library's memmem
// walks a byte at a time for a needle that is not found: several times slower).
//
// Ignore-case compares with the 26 ASCII letters folded (the engine's folding); the
// literals are given folded to lower case. No copy of the text is made.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MultiLiteralScanner
{
public:
    static constexpr size_t kNotFound = size_t(-1);

    // `literals`: non-empty, lower case under ignore-case.
    void Init(const std::vector<std::string>& literals, bool ignoreCase);
    void Reset();
    [[nodiscard]] bool IsActive() const { return !m_literals.empty(); }
    // Where the leftmost occurrence of any literal starting at `from` or later begins in
    // text[0, length); kNotFound when there is none.
    [[nodiscard]] size_t Find(const char* text, size_t length, size_t from) const;

private:
    struct Anchor
    {
        uint32_t literal; // index into m_literals
        uint32_t offset; // of the pair in the literal
    };
    struct Pair
    {
        unsigned char first, second, third; // folded under ignore-case
        uint8_t width; // how many of them count: a literal's length, up to three
    };

    [[nodiscard]] size_t NextPair(const unsigned char* text, size_t length, size_t at) const;
    [[nodiscard]] bool LiteralAt(
        const char* text, size_t length, size_t start, uint32_t literal) const;

    std::vector<std::string> m_literals;
    size_t m_longest = 0;
    bool m_ignoreCase = false;
    std::vector<Pair> m_pairs;
    // Sixteen positions at a time while there are few pairs; many are looked up one byte
    // at a time (the literals are checked where a first byte is).
    static constexpr size_t kMaxVectorPairs = 8;
    using Lanes = unsigned char __attribute__((vector_size(16)));
    std::array<Lanes, kMaxVectorPairs> m_first {}, m_second {}, m_third {}; // of each pair
    size_t m_reach = 1; // the widest pair
    // The first bytes of the pairs (both cases under ignore-case), for the scan one byte
    // at a time when there are too many pairs to compare at once.
    std::array<bool, 256> m_isFirst {};
    // By folded first byte of its pair, the literals anchored there.
    std::array<std::vector<Anchor>, 256> m_anchors;
};
