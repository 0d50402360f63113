// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/MultiLiteralScanner.h"

#include <cstring>

namespace {

// Finds the earliest place in a text where one of several literals occurs. Init picks each
// literal's rarest run of up to three bytes and files the literal under that run's first byte.
// Find goes through the places NextPair reports, steps back by the literal's offset and has
// LiteralAt compare the whole literal. NextPair may report a place where nothing matches, but it
// must not skip one where a run stands. Init fills the tables that the const searches read, so it
// has to come first.
unsigned char Fold(unsigned char c)
{
    return static_cast<unsigned char>(c - 'A') < 26 ? static_cast<unsigned char>(c + 32) : c;
}

// How often a byte turns up in notes, documentation and code, roughly per mille: the
// scan anchors each literal on its least common byte.
int Commonness(unsigned char c)
{
    // Lower case counts double and upper case a fifth plus 2, so 'e' gives 254 and 'E' 27. No
    // result is 0, which would make the product in Init ignore the other bytes of a run.
    static constexpr int kLetters[26] = { 82, 15, 28, 43, 127, 22, 20, 61, 70, 2, 8, 40, 24, 67, 75,
        19, 1, 60, 63, 91, 28, 10, 24, 2, 20, 1 };
    if (c >= 'a' && c <= 'z')
        return kLetters[c - 'a'] * 2;
    if (c >= 'A' && c <= 'Z')
        return kLetters[c - 'A'] / 5 + 2;
    if (c >= '0' && c <= '9')
        return 12;
    switch (c) {
    case ' ':
        return 400;
    case '\n':
    case '\r':
    case '.':
    case ',':
    case '-':
    case '/':
        return 30;
    case '_':
    case '(':
    case ')':
    case '"':
    case '\'':
    case ':':
    case '=':
    case '\t':
        return 12;
    default:
        break;
    }
    return c >= 0x80 ? 6 : 3;
}

} // namespace

void MultiLiteralScanner::Reset()
{
    m_literals.clear();
    // The lane arrays keep their old contents: NextPair reads only as many entries as m_pairs
    // holds.
    m_pairs.clear();
    m_isFirst.fill(false);
    for (auto& anchors : m_anchors)
        anchors.clear();
    m_longest = 0;
    m_reach = 1;
}

// With ignoreCase the literals must come with A-Z already lowered: only the text is folded when
// comparing, so a literal holding a capital would never match.
void MultiLiteralScanner::Init(const std::vector<std::string>& literals, bool ignoreCase)
{
    Reset();
    m_ignoreCase = ignoreCase;
    // An empty literal has no byte to anchor on. Anchors index m_literals, not the caller's list,
    // so dropping one shifts the numbers after it.
    for (const std::string& literal : literals)
        if (!literal.empty())
            m_literals.push_back(literal);
    if (m_literals.empty())
        return;
    for (const std::string& literal : m_literals)
        m_longest = literal.size() > m_longest ? literal.size() : m_longest;
    auto score = [ignoreCase](unsigned char c) {
        int n = Commonness(c);
        if (ignoreCase && c >= 'a' && c <= 'z')
            n += Commonness(static_cast<unsigned char>(c - 32));
        return n;
    };
    for (uint32_t i = 0; i < m_literals.size(); ++i) {
        const std::string& literal = m_literals[i];
        auto at = [&](size_t k) { return static_cast<unsigned char>(literal[k]); };
        uint8_t width = uint8_t(literal.size() < 3 ? literal.size() : 3);
        Pair pair { at(0), width > 1 ? at(1) : uint8_t(0), width > 2 ? at(2) : uint8_t(0), width };
        uint32_t best = 0;
        long bestScore = -1;
        // The window with the smallest product wins, the first one on a tie. For "jazz" with case
        // respected, "jaz" scores 4*164*2 = 1312 and "azz" 164*2*2 = 656, so the anchor is "azz"
        // at offset 1.
        for (uint32_t k = 0; k + width <= literal.size(); ++k) {
            long product = 1;
            for (uint32_t w = 0; w < width; ++w)
                product *= score(at(k + w));
            if (bestScore < 0 || product < bestScore) {
                bestScore = product;
                best = k;
                pair = { at(k), width > 1 ? at(k + 1) : uint8_t(0),
                    width > 2 ? at(k + 2) : uint8_t(0), width };
            }
        }
        // Each literal gets its own anchor even when its run is already known, since literals
        // sharing a run can differ in offset.
        m_anchors[pair.first].push_back({ i, best });
        bool known = false;
        for (const Pair& have : m_pairs)
            known = known
                || (have.first == pair.first && have.second == pair.second
                    && have.third == pair.third && have.width == pair.width);
        if (!known) {
            // Further runs are still added to m_pairs, though without lanes: a size above
            // kMaxVectorPairs is what sends NextPair to the byte table.
            if (m_pairs.size() < kMaxVectorPairs) {
                for (int lane = 0; lane < 16; ++lane) {
                    m_first[m_pairs.size()][lane] = pair.first;
                    m_second[m_pairs.size()][lane] = pair.second;
                    m_third[m_pairs.size()][lane] = pair.third;
                }
            }
            m_reach = pair.width > m_reach ? pair.width : m_reach;
            m_pairs.push_back(pair);
        }
        m_isFirst[pair.first] = true;
        // The byte loop in NextPair looks up unfolded text, so the capital has to be marked too.
        if (ignoreCase && pair.first >= 'a' && pair.first <= 'z')
            m_isFirst[pair.first - 32] = true;
    }
}

size_t MultiLiteralScanner::NextPair(const unsigned char* text, size_t length, size_t at) const
{
    if (m_pairs.size() <= kMaxVectorPairs) {
        const Lanes* first = m_first.data();
        const Lanes* second = m_second.data();
        const Lanes* third = m_third.data();
        const size_t reach = m_reach;
        // The last load begins reach - 1 bytes further on, so this bound keeps it inside the text;
        // what remains goes to the byte loop.
        for (; at + sizeof(Lanes) + reach - 1 <= length; at += sizeof(Lanes)) {
            Lanes v0, v1 {}, v2 {};
            std::memcpy(&v0, text + at, sizeof v0);
            if (reach > 1)
                std::memcpy(&v1, text + at + 1, sizeof v1);
            if (reach > 2)
                std::memcpy(&v2, text + at + 2, sizeof v2);
            if (m_ignoreCase) {
                // Adds 32 only in lanes holding A-Z: 'Q' (81) gives 16, below 26, and becomes 'q'
                // (113).
                v0 += Lanes((v0 - 'A') < 26) & 32;
                v1 += Lanes((v1 - 'A') < 26) & 32;
                v2 += Lanes((v2 - 'A') < 26) & 32;
            }
            Lanes hit = Lanes {};
            for (size_t n = 0; n < m_pairs.size(); ++n) {
                Lanes here = v0 == first[n];
                if (m_pairs[n].width > 1)
                    here &= v1 == second[n];
                if (m_pairs[n].width > 2)
                    here &= v2 == third[n];
                hit |= here;
            }
            uint64_t halves[2];
            std::memcpy(halves, &hit, sizeof halves);
            if (halves[0])
                return at + size_t(__builtin_ctzll(halves[0]) / 8);
            if (halves[1])
                return at + 8 + size_t(__builtin_ctzll(halves[1]) / 8);
        }
    }
    // Only the first byte is tested here, which is enough because LiteralAt checks the rest.
    for (; at < length; ++at)
        if (m_isFirst[text[at]])
            return at;
    return kNotFound;
}

bool MultiLiteralScanner::LiteralAt(
    const char* text, size_t length, size_t start, uint32_t literal) const
{
    const std::string& l = m_literals[literal];
    // Testing start first keeps the subtraction from wrapping.
    if (start > length || length - start < l.size())
        return false;
    if (!m_ignoreCase)
        return std::memcmp(text + start, l.data(), l.size()) == 0;
    for (size_t i = 0; i < l.size(); ++i)
        if (Fold(static_cast<unsigned char>(text[start + i])) != static_cast<unsigned char>(l[i]))
            return false;
    return true;
}

size_t MultiLiteralScanner::Find(const char* text, size_t length, size_t from) const
{
    if (m_literals.empty() || from >= length)
        return kNotFound;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t best = kNotFound;
    // A literal starting at `from` or later has its pair there or later.
    for (size_t at = from;;) {
        size_t p = NextPair(bytes, length, at);
        // Past this, every occurrence would start after the best one.
        if (p == kNotFound || (best != kNotFound && p >= best + m_longest))
            break;
        for (const Anchor& anchor : m_anchors[m_ignoreCase ? Fold(bytes[p]) : bytes[p]]) {
            // The literal would have to start before the text, and the subtraction below would
            // wrap.
            if (p < anchor.offset)
                continue;
            size_t start = p - anchor.offset;
            if (start >= from && start < best && LiteralAt(text, length, start, anchor.literal))
                best = start;
        }
        at = p + 1;
    }
    return best;
}
