// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/DfaCompiler.h"

#include <string>
#include <utility>

namespace {

constexpr int kUnbounded = -1;
constexpr int kMaxCount = 1000;
constexpr int kMaxDepth = 64;

struct Node
{
    enum class Type : uint8_t { Set, Concat, Alt, Repeat, LineStart, LineEnd };
    Type type = Type::Set;
    std::bitset<256> bytes;
    bool wide = false; // also every character of several bytes
    std::vector<uint32_t> kids;
    int min = 0, max = 0;
};

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsAlnum(unsigned char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AddRange(std::bitset<256>& set, unsigned lo, unsigned hi)
{
    for (unsigned c = lo; c <= hi; ++c)
        set.set(c);
}

class Parser
{
public:
    Parser(std::string_view pattern, bool ignoreCase, const CharLengths& charLength)
        : m_p(pattern)
        , m_ignoreCase(ignoreCase)
        , m_length(charLength)
    {
        for (unsigned b = 0; b < 256; ++b)
            m_multiByte = m_multiByte || charLength[b] > 1;
    }

    std::optional<uint32_t> Parse()
    {
        std::optional<uint32_t> root = ParseAlt(0);
        if (!root || m_i != m_p.size())
            return std::nullopt;
        return root;
    }

    std::vector<Node> nodes;

private:
    uint32_t Add(Node node)
    {
        nodes.push_back(std::move(node));
        return uint32_t(nodes.size() - 1);
    }

    uint32_t AddSet(std::bitset<256> bytes, bool wide)
    {
        if (m_ignoreCase)
            for (unsigned c = 'a'; c <= 'z'; ++c)
                if (bytes.test(c) || bytes.test(c - 32)) {
                    bytes.set(c);
                    bytes.set(c - 32);
                }
        if (wide && !m_multiByte) {
            AddRange(bytes, 0x80, 0xFF);
            wide = false;
        }
        Node node;
        node.bytes = bytes;
        node.wide = wide;
        return Add(std::move(node));
    }

    uint32_t AddByte(unsigned char c)
    {
        std::bitset<256> set;
        set.set(c);
        return AddSet(set, false);
    }

    [[nodiscard]] bool AtEnd() const { return m_i >= m_p.size(); }
    [[nodiscard]] unsigned char Peek(size_t ahead = 0) const
    {
        return m_i + ahead < m_p.size() ? static_cast<unsigned char>(m_p[m_i + ahead]) : 0;
    }

    std::optional<uint32_t> ParseAlt(int depth)
    {
        if (depth > kMaxDepth)
            return std::nullopt;
        Node alt;
        alt.type = Node::Type::Alt;
        for (;;) {
            std::optional<uint32_t> seq = ParseSeq(depth);
            if (!seq)
                return std::nullopt;
            alt.kids.push_back(*seq);
            if (AtEnd() || Peek() != '|')
                break;
            ++m_i;
        }
        if (alt.kids.size() == 1)
            return alt.kids[0];
        return Add(std::move(alt));
    }

    std::optional<uint32_t> ParseSeq(int depth)
    {
        Node seq;
        seq.type = Node::Type::Concat;
        while (!AtEnd() && Peek() != '|' && Peek() != ')') {
            std::optional<uint32_t> atom = ParseAtom(depth);
            if (!atom)
                return std::nullopt;
            std::optional<uint32_t> quantified = ParseQuantifiers(*atom);
            if (!quantified)
                return std::nullopt;
            seq.kids.push_back(*quantified);
        }
        return Add(std::move(seq));
    }

    // Reads "{n}", "{n,}", "{,m}", "{n,m}" at m_i; false when it is none of them.
    bool ParseInterval(int& min, int& max)
    {
        size_t i = m_i + 1;
        auto number = [&](int& value) {
            bool any = false;
            value = 0;
            while (i < m_p.size() && IsDigit(static_cast<unsigned char>(m_p[i]))) {
                value = value * 10 + (m_p[i] - '0');
                if (value > kMaxCount)
                    return false;
                any = true;
                ++i;
            }
            return any;
        };
        bool low = number(min);
        if (!low)
            min = 0;
        if (i < m_p.size() && m_p[i] == ',') {
            ++i;
            bool high = number(max);
            if (!high)
                max = kUnbounded;
            if (!low && !high)
                return false;
        } else {
            if (!low)
                return false;
            max = min;
        }
        if (i >= m_p.size() || m_p[i] != '}')
            return false;
        if (max != kUnbounded && max < min)
            return false;
        m_i = i + 1;
        return true;
    }

    std::optional<uint32_t> ParseQuantifiers(uint32_t atom)
    {
        if (AtEnd())
            return atom;
        unsigned char c = Peek();
        int min = 0, max = 0;
        bool exact = false;
        if (c == '*' || c == '+' || c == '?') {
            min = c == '+' ? 1 : 0;
            max = c == '?' ? 1 : kUnbounded;
            ++m_i;
        } else if (c == '{') {
            if (!ParseInterval(min, max))
                return std::nullopt;
            exact = min == max;
        } else {
            return atom;
        }
        Node::Type target = nodes[atom].type;
        if (target == Node::Type::LineStart || target == Node::Type::LineEnd)
            return std::nullopt;
        Node repeat;
        repeat.type = Node::Type::Repeat;
        repeat.kids = { atom };
        repeat.min = min;
        repeat.max = max;
        uint32_t result = Add(std::move(repeat));
        if (!AtEnd() && Peek() == '?') {
            ++m_i;
            // Lazy, or for "{n}?" the whole made optional: both find a match on the same
            // lines as the optional form.
            if (exact) {
                Node optional;
                optional.type = Node::Type::Repeat;
                optional.kids = { result };
                optional.min = 0;
                optional.max = 1;
                result = Add(std::move(optional));
            }
        }
        // Possessive forms and stacked quantifiers are left to the engine.
        if (!AtEnd() && (Peek() == '+' || Peek() == '*' || Peek() == '?' || Peek() == '{'))
            return std::nullopt;
        return result;
    }

    // A character of several bytes at m_i, copied whole into `bytes`; false when it is
    // not well formed.
    bool ReadWide(std::string& bytes)
    {
        unsigned char lead = Peek();
        size_t length = m_length[lead];
        if (length < 2 || m_i + length > m_p.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(m_p[m_i + k]) & 0xC0) != 0x80)
                return false;
        bytes.assign(m_p.substr(m_i, length));
        m_i += length;
        return true;
    }

    std::optional<uint32_t> ParseAtom(int depth)
    {
        unsigned char c = Peek();
        switch (c) {
        case '(':
            return ParseGroup(depth);
        case '[':
            return ParseClass();
        case '.': {
            ++m_i;
            std::bitset<256> any;
            AddRange(any, 0, 0x7F);
            any.reset('\n');
            return AddSet(any, true);
        }
        case '^':
        case '$': {
            ++m_i;
            Node anchor;
            anchor.type = c == '^' ? Node::Type::LineStart : Node::Type::LineEnd;
            return Add(std::move(anchor));
        }
        case '\\':
            return ParseEscape();
        case '*':
        case '+':
        case '?':
        case '{':
        case '}':
        case ']':
        case '\n':
            return std::nullopt;
        default:
            break;
        }
        if (c < 0x80 || !m_multiByte) {
            ++m_i;
            return AddByte(c);
        }
        std::string bytes;
        if (!ReadWide(bytes))
            return std::nullopt;
        Node seq;
        seq.type = Node::Type::Concat;
        for (char b : bytes) {
            std::bitset<256> one;
            one.set(static_cast<unsigned char>(b));
            Node set;
            set.bytes = one;
            seq.kids.push_back(Add(std::move(set)));
        }
        return Add(std::move(seq));
    }

    std::optional<uint32_t> ParseGroup(int depth)
    {
        ++m_i; // "("
        if (Peek() == '?') {
            if (Peek(1) == ':') {
                m_i += 2;
            } else if (Peek(1) == '<'
                && (Peek(2) == '_' || (IsAlnum(Peek(2)) && !IsDigit(Peek(2))))) {
                size_t i = m_i + 2;
                while (i < m_p.size()
                    && (IsAlnum(static_cast<unsigned char>(m_p[i])) || m_p[i] == '_'))
                    ++i;
                if (i >= m_p.size() || m_p[i] != '>')
                    return std::nullopt;
                m_i = i + 1;
            } else {
                return std::nullopt;
            }
        }
        std::optional<uint32_t> body = ParseAlt(depth + 1);
        if (!body || AtEnd() || Peek() != ')')
            return std::nullopt;
        ++m_i;
        return body;
    }

    // The byte an escape of one character stands for, or -1.
    static int ControlEscape(unsigned char c)
    {
        switch (c) {
        case 't':
            return '\t';
        case 'r':
            return '\r';
        case 'f':
            return '\f';
        case 'a':
            return 0x07;
        case 'e':
            return 0x1B;
        default:
            break;
        }
        if (c > ' ' && c < 0x7F && !IsAlnum(c))
            return c;
        return -1;
    }

    // The class an escape stands for (\d \w \h); false when it is none of them.
    static bool ClassEscape(unsigned char c, std::bitset<256>& set)
    {
        switch (c) {
        case 'w':
            AddRange(set, 'a', 'z');
            AddRange(set, 'A', 'Z');
            set.set('_');
            [[fallthrough]];
        case 'd':
            AddRange(set, '0', '9');
            return true;
        case 'h':
            AddRange(set, '0', '9');
            AddRange(set, 'a', 'f');
            AddRange(set, 'A', 'F');
            return true;
        default:
            return false;
        }
    }

    std::optional<uint32_t> ParseEscape()
    {
        if (m_i + 1 >= m_p.size())
            return std::nullopt;
        unsigned char c = Peek(1);
        m_i += 2;
        std::bitset<256> set;
        // Unicode may give these classes members beyond ASCII.
        if (ClassEscape(c, set))
            return AddSet(set, true);
        int byte = ControlEscape(c);
        if (byte < 0)
            return std::nullopt;
        return AddByte(static_cast<unsigned char>(byte));
    }

    bool PosixClass(std::bitset<256>& set)
    {
        static constexpr std::pair<std::string_view, const char*> kNames[] = {
            { "[:alpha:]", "AZaz" },
            { "[:digit:]", "09" },
            { "[:alnum:]", "AZaz09" },
            { "[:upper:]", "AZ" },
            { "[:lower:]", "az" },
            { "[:xdigit:]", "09afAF" },
            { "[:word:]", "AZaz09__" },
            { "[:blank:]", "\t\t  " },
            { "[:punct:]", "!/:@[`{~" },
            { "[:graph:]", "!~" },
        };
        for (const auto& [name, ranges] : kNames) {
            if (m_p.substr(m_i, name.size()) != name)
                continue;
            for (const char* r = ranges; *r; r += 2)
                AddRange(set, static_cast<unsigned char>(r[0]), static_cast<unsigned char>(r[1]));
            m_i += name.size();
            return true;
        }
        return false;
    }

    std::optional<uint32_t> ParseClass()
    {
        ++m_i; // "["
        // A negated class holds the line feed; "[]" and "[^]" are read differently by
        // different syntaxes.
        if (Peek() == '^' || Peek() == ']')
            return std::nullopt;
        std::bitset<256> set;
        bool wide = false;
        // An item: one byte (0..255), a character of several bytes (kWide), a class (kSet).
        constexpr int kWide = 256, kSet = 257, kNone = -1;
        int previous = kNone;
        bool first = true;
        auto readItem = [&]() -> int {
            unsigned char c = Peek();
            if (c == '\\') {
                if (m_i + 1 >= m_p.size())
                    return kNone - 1;
                unsigned char e = Peek(1);
                m_i += 2;
                if (ClassEscape(e, set)) {
                    wide = true;
                    return kSet;
                }
                int byte = ControlEscape(e);
                return byte < 0 ? kNone - 1 : byte;
            }
            if (c == '[') {
                if (Peek(1) == ':' && PosixClass(set)) {
                    wide = true;
                    return kSet;
                }
                return kNone - 1; // nested classes
            }
            if (c == '&' && Peek(1) == '&')
                return kNone - 1;
            if (c == '\n')
                return kNone - 1;
            if (c < 0x80 || !m_multiByte) {
                ++m_i;
                return c;
            }
            std::string bytes;
            return ReadWide(bytes) ? kWide : kNone - 1;
        };
        for (;;) {
            if (AtEnd())
                return std::nullopt;
            unsigned char c = Peek();
            if (c == ']') {
                ++m_i;
                break;
            }
            if (c == '-' && !first && Peek(1) != ']') {
                if (previous == kNone || previous == kSet)
                    return std::nullopt;
                ++m_i;
                int high = readItem();
                if (high < kNone || high == kSet)
                    return std::nullopt;
                if (previous == kWide) {
                    if (high != kWide)
                        return std::nullopt;
                } else if (high == kWide) {
                    AddRange(set, unsigned(previous), 0x7F);
                    wide = true;
                } else {
                    if (high < previous)
                        return std::nullopt;
                    AddRange(set, unsigned(previous), unsigned(high));
                }
                previous = kNone;
                first = false;
                continue;
            }
            int item = readItem();
            if (item < kNone)
                return std::nullopt;
            if (item == kWide)
                wide = true;
            else if (item < 256)
                set.set(unsigned(item));
            previous = item;
            first = false;
        }
        if (set.test('\n'))
            return std::nullopt;
        return AddSet(set, wide);
    }

    std::string_view m_p;
    size_t m_i = 0;
    bool m_ignoreCase;
    const CharLengths& m_length;
    bool m_multiByte = false;
};

class Emitter
{
public:
    Emitter(const std::vector<Node>& nodes, const CharLengths& charLength, size_t maxStates)
        : m_nodes(nodes)
        , m_length(charLength)
        , m_max(maxStates)
    { }

    std::optional<ByteNfa> Build(uint32_t root)
    {
        uint32_t match = Add({ ByteNfa::Kind::Match, 0, 0, 0 });
        m_bail = Add({ ByteNfa::Kind::Bail, 0, 0, 0 });
        std::bitset<256> notLf;
        notLf.set();
        notLf.reset('\n');
        std::bitset<256> lf;
        lf.set('\n');
        m_notLineFeed = AddSet(notLf);
        m_lineFeed = AddSet(lf);
        uint32_t start = Emit(root, match);
        if (m_failed)
            return std::nullopt;
        m_nfa.start = start;
        return std::move(m_nfa);
    }

private:
    uint32_t Add(ByteNfa::State state)
    {
        if (m_nfa.states.size() >= m_max) {
            m_failed = true;
            return 0;
        }
        m_nfa.states.push_back(state);
        return uint32_t(m_nfa.states.size() - 1);
    }

    uint32_t AddSet(const std::bitset<256>& set)
    {
        for (uint32_t i = 0; i < m_nfa.sets.size(); ++i)
            if (m_nfa.sets[i] == set)
                return i;
        m_nfa.sets.push_back(set);
        return uint32_t(m_nfa.sets.size() - 1);
    }

    uint32_t Split(uint32_t a, uint32_t b) { return Add({ ByteNfa::Kind::Split, 0, a, b }); }

    // Any character of several bytes, stepped as the engine steps: its first byte, then
    // as many more as that byte says, whatever they are (a line feed among them bails).
    uint32_t Wide(uint32_t next)
    {
        uint32_t entry = kNoState;
        for (unsigned length = 1; length <= 8 && !m_failed; ++length) {
            std::bitset<256> leads;
            for (unsigned b = 0x80; b < 256; ++b)
                if (m_length[b] == length || (length == 8 && m_length[b] > 8))
                    leads.set(b);
            if (leads.none())
                continue;
            uint32_t tail = next;
            for (unsigned k = 1; k < length; ++k) {
                uint32_t byte = Add({ ByteNfa::Kind::Bytes, m_notLineFeed, tail, 0 });
                uint32_t bail = Add({ ByteNfa::Kind::Bytes, m_lineFeed, m_bail, 0 });
                tail = Split(byte, bail);
            }
            uint32_t lead = Add({ ByteNfa::Kind::Bytes, AddSet(leads), tail, 0 });
            entry = entry == kNoState ? lead : Split(lead, entry);
        }
        return entry;
    }

    uint32_t Emit(uint32_t index, uint32_t next)
    {
        if (m_failed)
            return 0;
        const Node& node = m_nodes[index];
        switch (node.type) {
        case Node::Type::Set: {
            uint32_t entry = kNoState;
            if (node.bytes.any())
                entry = Add({ ByteNfa::Kind::Bytes, AddSet(node.bytes), next, 0 });
            if (node.wide) {
                uint32_t wide = Wide(next);
                if (wide != kNoState)
                    entry = entry == kNoState ? wide : Split(entry, wide);
            }
            if (entry == kNoState) {
                // A class of nothing: a state no byte leaves.
                entry = Add({ ByteNfa::Kind::Bytes, AddSet({}), next, 0 });
            }
            return entry;
        }
        case Node::Type::Concat:
            for (size_t k = node.kids.size(); k-- > 0;)
                next = Emit(node.kids[k], next);
            return next;
        case Node::Type::Alt: {
            uint32_t entry = Emit(node.kids.back(), next);
            for (size_t k = node.kids.size() - 1; k-- > 0;)
                entry = Split(Emit(node.kids[k], next), entry);
            return entry;
        }
        case Node::Type::LineStart:
            return Add({ ByteNfa::Kind::LineStart, 0, next, 0 });
        case Node::Type::LineEnd:
            return Add({ ByteNfa::Kind::LineEnd, 0, next, 0 });
        case Node::Type::Repeat:
            break;
        }
        uint32_t kid = node.kids[0];
        uint32_t entry = next;
        if (node.max == kUnbounded) {
            uint32_t loop = Split(0, next);
            uint32_t body = Emit(kid, loop);
            if (m_failed)
                return 0;
            m_nfa.states[loop].out = body;
            entry = loop;
        } else {
            for (int k = node.min; k < node.max && !m_failed; ++k)
                entry = Split(Emit(kid, entry), next);
        }
        for (int k = 0; k < node.min && !m_failed; ++k)
            entry = Emit(kid, entry);
        return entry;
    }

    static constexpr uint32_t kNoState = uint32_t(-1);
    const std::vector<Node>& m_nodes;
    const CharLengths& m_length;
    size_t m_max;
    ByteNfa m_nfa;
    uint32_t m_bail = 0, m_notLineFeed = 0, m_lineFeed = 0;
    bool m_failed = false;
};

} // namespace

std::optional<ByteNfa> CompileByteNfa(
    std::string_view pattern, bool ignoreCase, const CharLengths& charLength, size_t maxStates)
{
    for (unsigned b = 0; b < 0x80; ++b)
        if (charLength[b] != 1)
            return std::nullopt; // an ASCII byte may be a trail byte
    Parser parser(pattern, ignoreCase, charLength);
    std::optional<uint32_t> root = parser.Parse();
    if (!root)
        return std::nullopt;
    return Emitter(parser.nodes, charLength, maxStates).Build(*root);
}
