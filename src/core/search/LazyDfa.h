// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line filter for the regular expression engine: the pattern's byte automaton
// (DfaCompiler.h) run as a deterministic one, its states made the first time a text
// reaches them and kept in a cache of bounded size that is emptied when full. One pass
// over a text finds where a match may end; the engine then decides on that line alone.
// Its matches include all of the engine's, so the engine sees every line it would match.
//
// Used by one thread at a time (the cache changes while it scans).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "search/DfaCompiler.h"

struct LazyDfaLimits
{
    size_t cacheBytes = 512 * 1024; // the transition tables of the cached states
    // Given up (the caller asks the engine) when the cache fills again before it scanned
    // this many bytes per state it holds: the automaton then costs more than it saves.
    size_t bytesPerState = 16;
};

class LazyDfa
{
public:
    using Limits = LazyDfaLimits;

    LazyDfa() = default;
    LazyDfa(LazyDfa&&) noexcept = default;
    LazyDfa& operator=(LazyDfa&&) noexcept = default;
    LazyDfa(const LazyDfa&) = delete;
    LazyDfa& operator=(const LazyDfa&) = delete;

    // False (nothing held) when the compiler refuses the pattern.
    bool Init(std::string_view pattern, bool ignoreCase, const CharLengths& charLength,
        Limits limits = {});
    void Reset();
    [[nodiscard]] bool IsActive() const { return m_nfa.has_value(); }

    enum class Scan {
        Candidate, // a match may end at or just after `at` (on its line)
        None, // no match in text[from, length)
        Bail, // the lines cannot be told apart here: ask the engine about the whole text
    };
    // Scans text[from, length); `from` must be a line's start (0 or just after a line
    // feed); `length` is the end of the text or of a line.
    [[nodiscard]] Scan Find(const char* text, size_t length, size_t from, size_t& at);

    // The states the cache holds and how often it was emptied (for tests and benchmarks).
    [[nodiscard]] size_t CachedStates() const { return m_flags.size(); }
    [[nodiscard]] size_t Flushes() const { return m_flushes; }
    [[nodiscard]] size_t CacheLimit() const { return m_maxStates; }

private:
    static constexpr uint32_t kSpecial = 0x80000000u;
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    static constexpr uint32_t kAccept = 0xFFFFFFFEu;
    static constexpr uint32_t kBail = 0xFFFFFFFDu;
    enum : uint8_t { kAtLineStart = 1, kHasMatch = 2, kHasBail = 4, kMatchAtEnd = 8 };

    void Closure(std::vector<uint32_t>& set, bool atLineStart, bool passLineEnd);
    uint32_t Intern(std::vector<uint32_t>& set, bool atLineStart);
    uint32_t Step(uint32_t offset, unsigned byteClass, unsigned char byte, size_t scannedNow);
    void Flush();
    void StartStates();
    [[nodiscard]] const unsigned char* Skip(const unsigned char* p, const unsigned char* end) const;

    std::optional<ByteNfa> m_nfa;
    Limits m_limits;
    std::array<uint8_t, 256> m_class {};
    std::vector<unsigned char> m_representative; // a byte of each class
    uint32_t m_stride = 0; // classes
    size_t m_maxStates = 0;
    // Per state: its transitions by class (offsets of targets or the kinds above), its
    // NFA states and flags.
    std::vector<uint32_t> m_table;
    std::vector<std::vector<uint32_t>> m_sets;
    std::vector<uint8_t> m_flags;
    std::unordered_map<std::string, uint32_t> m_index;
    uint32_t m_midLine = 0, m_lineStart = 0; // offsets of the two start states
    size_t m_flushes = 0;
    long long m_scannedSinceFlush = 0;
    bool m_givenUp = false;
    // The bytes that leave the start state mid-line, as up to four ranges; the scan skips
    // the others sixteen at a time.
    std::vector<std::pair<unsigned char, unsigned char>> m_exits;
    using Lanes = unsigned char __attribute__((vector_size(16)));
    std::array<Lanes, 4> m_exitLow {}, m_exitWidth {};
    bool m_canSkip = false;
    bool m_hasLineStart = false; // a "^": states then tell a line's start apart
    bool m_multiByte = false; // UTF-8: its trail bytes keep a line's start
    // Scratch for the subset construction.
    std::vector<uint32_t> m_stack;
    std::vector<uint32_t> m_mark;
    uint32_t m_generation = 0;
};
