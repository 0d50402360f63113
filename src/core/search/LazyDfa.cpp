// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/LazyDfa.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Runs a byte automaton over text as a table whose rows are built on demand. Init compiles the
// pattern, groups the bytes into classes and builds the start states. Find then walks the table
// and calls Step for a transition not yet known, which uses Closure and Intern to get the target
// state. A state is named by the offset of its row, so Flush makes every earlier offset stale.
// Find answers Bail before a successful Init, and again once Step has given up, until the next
// Init.
constexpr size_t kSkipSample = 32;
// After 32 skips at least 32 * 16 = 512 bytes must have been passed over, or Find stops skipping
// for the rest of that call.
constexpr size_t kSkipWorthBytes = 16;

} // namespace

bool LazyDfa::Init(
    std::string_view pattern, bool ignoreCase, const CharLengths& charLength, Limits limits)
{
    Reset();
    std::optional<ByteNfa> nfa = CompileByteNfa(pattern, ignoreCase, charLength);
    if (!nfa)
        return false;
    m_nfa = std::move(nfa);
    m_limits = limits;

    for (unsigned b = 0; b < 256; ++b)
        m_multiByte = m_multiByte || charLength[b] > 1;
    // Bytes no set tells apart share a column; the line feed always has its own, and so
    // do the trail bytes, which keep a line's start.
    std::map<std::vector<bool>, uint8_t> classes;
    for (unsigned b = 0; b < 256; ++b) {
        std::vector<bool> signature(m_nfa->sets.size() + 2);
        for (size_t s = 0; s < m_nfa->sets.size(); ++s)
            signature[s] = m_nfa->sets[s].test(b);
        signature[m_nfa->sets.size()] = b == '\n';
        signature.back() = m_multiByte && (b & 0xC0) == 0x80;
        auto [it, added] = classes.emplace(std::move(signature), uint8_t(classes.size()));
        if (added)
            m_representative.push_back(static_cast<unsigned char>(b));
        m_class[b] = it->second;
    }
    m_stride = uint32_t(classes.size());
    // Room at least for the start states and every state one byte leads to from them.
    m_maxStates
        = std::max<size_t>(limits.cacheBytes / (m_stride * sizeof(uint32_t)), m_stride + 16);
    m_mark.assign(m_nfa->states.size(), 0);
    for (const ByteNfa::State& state : m_nfa->states)
        m_hasLineStart = m_hasLineStart || state.kind == ByteNfa::Kind::LineStart;

    // Comes last because it builds rows, which needs the classes, m_stride, m_maxStates, m_mark
    // and m_hasLineStart.
    StartStates();
    return true;
}

void LazyDfa::Reset()
{
    m_nfa.reset();
    m_representative.clear();
    m_table.clear();
    m_sets.clear();
    m_flags.clear();
    m_index.clear();
    m_exits.clear();
    m_canSkip = false;
    m_flushes = 0;
    m_scannedSinceFlush = 0;
    m_givenUp = false;
    // Init only ORs into this flag and the next, so a leftover true would outlive its pattern.
    m_hasLineStart = false;
    m_multiByte = false;
}

// Replaces the set with the states it reaches without reading a byte. A "^" away from a line's
// start is dropped, but a "$" stays in the set unless passLineEnd, so that Step or Intern can pass
// it once the line is known to end. The result is sorted because Intern compares sets byte for
// byte.
void LazyDfa::Closure(std::vector<uint32_t>& set, bool atLineStart, bool passLineEnd)
{
    // A new generation number unmarks all states at once. When the counter wraps to 0 the old
    // marks are cleared, so none can equal a reused number.
    if (++m_generation == 0) {
        std::fill(m_mark.begin(), m_mark.end(), 0);
        m_generation = 1;
    }
    m_stack.assign(set.rbegin(), set.rend());
    set.clear();
    while (!m_stack.empty()) {
        uint32_t id = m_stack.back();
        m_stack.pop_back();
        if (m_mark[id] == m_generation)
            continue;
        m_mark[id] = m_generation;
        const ByteNfa::State& state = m_nfa->states[id];
        switch (state.kind) {
        case ByteNfa::Kind::Split:
            m_stack.push_back(state.out1);
            m_stack.push_back(state.out);
            break;
        case ByteNfa::Kind::LineStart:
            if (atLineStart)
                m_stack.push_back(state.out);
            break;
        case ByteNfa::Kind::LineEnd:
            if (passLineEnd)
                m_stack.push_back(state.out);
            else
                set.push_back(id);
            break;
        case ByteNfa::Kind::Bytes:
        case ByteNfa::Kind::Match:
        case ByteNfa::Kind::Bail:
            set.push_back(id);
            break;
        }
    }
    std::sort(set.begin(), set.end());
}

uint32_t LazyDfa::Intern(std::vector<uint32_t>& set, bool atLineStart)
{
    // Without a "^" the flag would only split equal states in two; dropping it lets both start
    // states share one row.
    atLineStart = atLineStart && m_hasLineStart;
    std::string key(1 + set.size() * sizeof(uint32_t), '\0');
    key[0] = atLineStart ? '\1' : '\0';
    if (!set.empty())
        std::memcpy(key.data() + 1, set.data(), set.size() * sizeof(uint32_t));
    auto found = m_index.find(key);
    if (found != m_index.end())
        return found->second;

    uint8_t flags = atLineStart ? kAtLineStart : 0;
    for (uint32_t id : set) {
        ByteNfa::Kind kind = m_nfa->states[id].kind;
        if (kind == ByteNfa::Kind::Match)
            flags |= kHasMatch;
        if (kind == ByteNfa::Kind::Bail)
            flags |= kHasBail;
    }
    // Settles now whether a text ending in this state may match, so Find tests just a flag. For
    // "^$" on an empty line, the waiting "$" is passed here and the match is reached.
    std::vector<uint32_t> atEnd = set;
    Closure(atEnd, atLineStart, true);
    for (uint32_t id : atEnd)
        if (m_nfa->states[id].kind == ByteNfa::Kind::Match)
            flags |= kMatchAtEnd;

    // The row number times m_stride: with 10 classes the third state starts at 20, and its
    // transition on class 4 is at 24.
    auto offset = uint32_t(m_flags.size() * m_stride);
    m_table.resize(m_table.size() + m_stride, kUnknown);
    m_sets.push_back(set);
    m_flags.push_back(flags);
    m_index.emplace(std::move(key), offset);
    return offset;
}

void LazyDfa::StartStates()
{
    std::vector<uint32_t> set { m_nfa->start };
    Closure(set, false, false);
    m_midLine = Intern(set, false);
    set = { m_nfa->start };
    Closure(set, true, false);
    m_lineStart = Intern(set, true);

    // What leaves the start state mid-line; the rest keeps it there.
    m_exits.clear();
    // Together with the two start states this makes at most m_stride + 2 states, below the floor
    // of m_stride + 16 set in Init, so Step cannot flush here and call this method again.
    for (unsigned b = 0; b < 256; ++b) {
        uint32_t target = m_table[m_midLine + m_class[b]];
        if (target == kUnknown)
            target = Step(m_midLine, m_class[b], static_cast<unsigned char>(b), 0);
        if (target == m_midLine)
            continue;
        if (!m_exits.empty() && unsigned(m_exits.back().second) + 1 == b)
            m_exits.back().second = static_cast<unsigned char>(b);
        else
            m_exits.emplace_back(static_cast<unsigned char>(b), static_cast<unsigned char>(b));
    }
    m_canSkip = !m_exits.empty() && m_exits.size() <= m_exitLow.size();
    for (size_t k = 0; m_canSkip && k < m_exits.size(); ++k) {
        for (int lane = 0; lane < 16; ++lane) {
            m_exitLow[k][lane] = m_exits[k].first;
            m_exitWidth[k][lane] = static_cast<unsigned char>(m_exits[k].second - m_exits[k].first);
        }
    }
}

void LazyDfa::Flush()
{
    ++m_flushes;
    m_table.clear();
    m_sets.clear();
    m_flags.clear();
    m_index.clear();
    StartStates();
}

uint32_t LazyDfa::Step(uint32_t offset, unsigned byteClass, unsigned char byte, size_t scannedNow)
{
    uint32_t index = offset / m_stride;
    bool atLineStart = m_flags[index] & kAtLineStart;
    // A copy, since Closure rewrites it and m_sets may grow or be emptied below.
    std::vector<uint32_t> from = m_sets[index];
    if (byte == '\n') {
        // "$" holds before the line feed: a match may end here.
        Closure(from, atLineStart, true);
        for (uint32_t id : from)
            if (m_nfa->states[id].kind == ByteNfa::Kind::Match)
                return m_table[offset + byteClass] = kAccept;
    }
    std::vector<uint32_t> next;
    for (uint32_t id : from) {
        const ByteNfa::State& state = m_nfa->states[id];
        if (state.kind == ByteNfa::Kind::Bytes && m_nfa->sets[state.set].test(byte))
            next.push_back(state.out);
    }
    // Unanchored: a match may start at every byte.
    next.push_back(m_nfa->start);
    // The engine finds the character before a position by stepping back over UTF-8
    // trail bytes: after a line feed and trail bytes it is still at a line's start.
    bool lineStart = byte == '\n' || (m_multiByte && (byte & 0xC0) == 0x80 && atLineStart);
    Closure(next, lineStart, false);
    uint32_t target = kUnknown;
    for (uint32_t id : next) {
        ByteNfa::Kind kind = m_nfa->states[id].kind;
        if (kind == ByteNfa::Kind::Bail)
            target = kBail;
        else if (kind == ByteNfa::Kind::Match && target != kBail)
            target = kAccept;
    }
    if (target != kUnknown)
        return m_table[offset + byteClass] = target;

    // Tested before Intern, so a full cache is emptied even if it already holds the target. With
    // 10 classes and the default limits it holds 524288 / 40 = 13107 states, and having scanned
    // fewer than 13107 * 16 = 209712 bytes since the last flush means giving up.
    if (m_flags.size() >= m_maxStates) {
        long long scanned = m_scannedSinceFlush + (long long)scannedNow;
        auto needed = (long long)m_limits.bytesPerState * (long long)m_flags.size();
        if (scanned < needed) {
            m_givenUp = true;
            return kBail;
        }
        Flush();
        // Find adds its whole scan when it ends, so the part before the flush is taken off here: a
        // flush at byte 300 of 1000 leaves -300 + 1000 = 700.
        m_scannedSinceFlush = -(long long)scannedNow;
        // The transition is not stored, because offset names a row of the emptied table.
        return Intern(next, lineStart);
    }
    target = Intern(next, lineStart);
    m_table[offset + byteClass] = target;
    return target;
}

const unsigned char* LazyDfa::Skip(const unsigned char* p, const unsigned char* end) const
{
    size_t n = m_exits.size();
    for (; end - p >= 16; p += 16) {
        Lanes v;
        std::memcpy(&v, p, sizeof v);
        Lanes hit = Lanes {};
        // The unsigned subtraction wraps, so one comparison tests both ends of a range: with low
        // 97 and width 2, byte 98 gives 1 and hits, while 96 gives 255 and does not.
        for (size_t k = 0; k < n; ++k)
            hit |= Lanes((Lanes)(v - m_exitLow[k]) <= m_exitWidth[k]);
        uint64_t halves[2];
        std::memcpy(halves, &hit, sizeof halves);
        // A lane that hits is all ones, so the trailing zeros divided by 8 give its number: a
        // first hit in lane 10 leaves 16 zeros in the second half, and 8 + 2 = 10.
        if (halves[0])
            return p + __builtin_ctzll(halves[0]) / 8;
        if (halves[1])
            return p + 8 + __builtin_ctzll(halves[1]) / 8;
    }
    for (; p < end; ++p)
        for (size_t k = 0; k < n; ++k)
            if (static_cast<unsigned char>(*p - m_exits[k].first)
                <= static_cast<unsigned char>(m_exits[k].second - m_exits[k].first))
                return p;
    return end;
}

LazyDfa::Scan LazyDfa::Find(const char* text, size_t length, size_t from, size_t& at)
{
    if (!m_nfa || m_givenUp)
        return Scan::Bail;
    if (from > length)
        return Scan::None;
    const auto* begin = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* p = begin + from;
    const unsigned char* end = begin + length;
    uint32_t s = m_lineStart;
    Scan result = Scan::None;
    bool skipping = m_canSkip;
    size_t skips = 0, skipped = 0;
    // A pattern that can match nothing at a line's start is a candidate before any byte is read.
    if (m_flags[s / m_stride] & kHasMatch) {
        at = from;
        return Scan::Candidate;
    }
    while (p < end) {
        uint32_t next = m_table[s + m_class[*p]];
        if (next & kSpecial) {
            if (next == kUnknown)
                next = Step(s, m_class[*p], *p, size_t(p - begin) - from);
            if (next == kAccept) {
                at = size_t(p - begin);
                result = Scan::Candidate;
                break;
            }
            if (next == kBail) {
                result = Scan::Bail;
                break;
            }
        }
        s = next;
        ++p;
        // Skipping is valid in this state alone, since the bytes passed over all lead back to it.
        if (s == m_midLine && skipping) {
            // Skipping pays only when the bytes that leave the start state are rare in
            // this text; where they are common it costs more than stepping.
            const unsigned char* q = Skip(p, end);
            skipped += size_t(q - p);
            p = q;
            if (++skips == kSkipSample) {
                skipping = skipped >= kSkipSample * kSkipWorthBytes;
                skips = 0;
                skipped = 0;
            }
        }
    }
    // No line feed follows to let Step pass a "$", so the flag from Intern decides. This also
    // covers an empty last line, where from equals length.
    if (p == end && result == Scan::None && (m_flags[s / m_stride] & kMatchAtEnd)) {
        at = length;
        result = Scan::Candidate;
    }
    m_scannedSinceFlush += (long long)(p - begin) - (long long)from;
    return result;
}
