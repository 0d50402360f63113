// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/PatternLiterals.h"

#include <cstring>
#include <optional>

namespace {

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Escapes of one letter that stand for a class or an anchor (never for a literal the
// run could take): they end the run. Any other letter or digit escape has a body or a
// meaning not read here.
bool IsSimpleEscape(char c)
{
    return std::strchr("dDwWsShHbBAzZntrfvea", c) != nullptr && c != 0;
}

// Index just past the bracket expression opened at `open`, or npos when it is not
// closed.
size_t SkipClass(std::string_view p, size_t open)
{
    size_t i = open + 1;
    if (i < p.size() && p[i] == '^')
        ++i;
    if (i < p.size() && p[i] == ']')
        return std::string_view::npos; // read differently by different syntaxes
    int depth = 1;
    for (; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == '[') {
            ++depth;
        } else if (p[i] == ']' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Index just past the group opened at `open`, or npos when it is not closed.
size_t SkipGroup(std::string_view p, size_t open)
{
    int depth = 1;
    for (size_t i = open + 1; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == '[') {
            i = SkipClass(p, i);
            if (i == std::string_view::npos)
                return i;
            --i;
        } else if (p[i] == '(') {
            ++depth;
        } else if (p[i] == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Index just past a plain interval "{n}", "{n,}", "{,m}", "{n,m}" at `open`, or npos.
size_t SkipInterval(std::string_view p, size_t open)
{
    size_t i = open + 1;
    bool digits = false, comma = false;
    for (; i < p.size() && p[i] != '}'; ++i) {
        if (p[i] >= '0' && p[i] <= '9')
            digits = true;
        else if (p[i] == ',' && !comma)
            comma = true;
        else
            return std::string_view::npos;
    }
    return i < p.size() && digits ? i + 1 : std::string_view::npos;
}

} // namespace

std::string RequiredLiteral(std::string_view p, bool asciiSafe)
{
    if (!asciiSafe) {
        for (char c : p)
            if (static_cast<unsigned char>(c) >= 0x80)
                return {};
    }
    std::string best, run;
    constexpr size_t kNone = std::string::npos;
    size_t lastStart = kNone; // where the run's last character starts
    auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
        lastStart = kNone;
    };
    // A quantifier makes the character before it optional or repeated: the run keeps
    // what came before that character, and ends.
    auto quantify = [&] {
        if (lastStart != kNone)
            run.resize(lastStart);
        endRun();
    };
    size_t i = 0;
    while (i < p.size()) {
        auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) {
            // A character of several bytes goes whole (its trail bytes with it).
            size_t length = 1;
            while (
                i + length < p.size() && (static_cast<unsigned char>(p[i + length]) & 0xC0) == 0x80)
                ++length;
            lastStart = run.size();
            run.append(p.substr(i, length));
            i += length;
            continue;
        }
        switch (c) {
        case '\\': {
            if (i + 1 >= p.size())
                return {};
            auto next = static_cast<unsigned char>(p[i + 1]);
            if (next < 0x80 && !IsAsciiAlnum(next) && next > ' ') {
                lastStart = run.size();
                run.push_back(char(next));
            } else if (IsSimpleEscape(char(next))) {
                endRun();
            } else {
                return {};
            }
            i += 2;
            break;
        }
        case '[':
            endRun();
            i = SkipClass(p, i);
            if (i == std::string_view::npos)
                return {};
            break;
        case '(':
            if (i + 1 < p.size() && p[i + 1] == '?')
                return {};
            endRun();
            i = SkipGroup(p, i);
            if (i == std::string_view::npos)
                return {};
            break;
        case '{':
            i = SkipInterval(p, i);
            if (i == std::string_view::npos)
                return {};
            quantify();
            break;
        case '*':
        case '+':
        case '?':
            quantify();
            ++i;
            break;
        case '.':
        case '^':
        case '$':
            endRun();
            ++i;
            break;
        case ')':
        case '|':
        case ']':
        case '}':
            return {};
        default:
            lastStart = run.size();
            run.push_back(char(c));
            ++i;
            break;
        }
    }
    endRun();
    return best;
}

namespace {

using LiteralSet = std::vector<std::string>;

constexpr size_t kMaxLiterals = 64;
constexpr int kMaxDepth = 16;

size_t Shortest(const LiteralSet& set)
{
    size_t shortest = std::string::npos;
    for (const std::string& literal : set)
        shortest = literal.size() < shortest ? literal.size() : shortest;
    return shortest;
}

// Longer literals leave fewer places for the engine to look at; fewer of them scan faster.
bool Better(const LiteralSet& a, const LiteralSet& b)
{
    size_t sa = Shortest(a), sb = Shortest(b);
    return sa > sb || (sa == sb && a.size() < b.size());
}

// `p` cut at its top-level bars; nothing when a class or group is not closed.
std::optional<std::vector<std::string_view>> SplitBars(std::string_view p)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == '[' || p[i] == '(') {
            i = p[i] == '[' ? SkipClass(p, i) : SkipGroup(p, i);
            if (i == std::string_view::npos)
                return std::nullopt;
            --i;
        } else if (p[i] == '|') {
            parts.push_back(p.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(p.substr(start));
    return parts;
}

std::optional<LiteralSet> AlternationSet(std::string_view p, int depth);

// Where the body of the group opened at `open` starts, npos for a look-around (which
// consumes nothing), or nothing for a group read otherwise (inline options, conditions,
// absent operators...).
std::optional<size_t> GroupBody(std::string_view p, size_t open, size_t close)
{
    if (open + 1 >= p.size() || p[open + 1] != '?')
        return open + 1;
    char kind = open + 2 < close ? p[open + 2] : '\0';
    if (kind == ':' || kind == '>')
        return open + 3;
    if (kind == '=' || kind == '!')
        return std::string_view::npos;
    if (kind == '<' && open + 3 < close) {
        char next = p[open + 3];
        if (next == '=' || next == '!')
            return std::string_view::npos;
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_') {
            size_t end = p.find('>', open + 3);
            if (end != std::string_view::npos && end < close)
                return end + 1;
        }
    }
    return std::nullopt;
}

// Whether what precedes `at` must still occur at least once after the quantifiers there:
// none, "+", or an interval from one or more, each perhaps lazy ("?") or possessive
// ("+"). Quantifiers stacked beyond that ("a+??" is "(a+?)?") count as optional.
bool KeepsOne(std::string_view p, size_t at)
{
    auto isQuantifier = [&](size_t i) { return i < p.size() && std::strchr("?*+{", p[i]); };
    if (!isQuantifier(at))
        return true;
    size_t next = at + 1;
    if (p[at] == '?' || p[at] == '*')
        return false;
    if (p[at] == '{') {
        unsigned minimum = 0, maximum = 0;
        bool digits = false, upper = false;
        size_t i = at + 1;
        for (; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i) {
            digits = true;
            minimum = minimum > 1000 ? minimum : minimum * 10 + unsigned(p[i] - '0');
        }
        bool comma = i < p.size() && p[i] == ',';
        for (i += comma ? 1 : 0; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i) {
            upper = true;
            maximum = maximum > 1000 ? maximum : maximum * 10 + unsigned(p[i] - '0');
        }
        size_t end = SkipInterval(p, at);
        if (!digits || minimum == 0 || end == std::string_view::npos)
            return false;
        // "{n}?" makes the whole optional, and "{n,m}" with m below n is read as
        // "{m,n}" (Ruby's reading).
        if ((!comma && end < p.size() && p[end] == '?') || (upper && maximum < minimum))
            return false;
        next = end;
    }
    if (next < p.size() && (p[next] == '?' || p[next] == '+'))
        ++next;
    return !isQuantifier(next);
}

// The best set of literals one of which every match of `p` (no top-level bar) holds.
std::optional<LiteralSet> SequenceSet(std::string_view p, int depth)
{
    std::optional<LiteralSet> best;
    std::string run;
    constexpr size_t kNone = std::string::npos;
    size_t lastStart = kNone;
    auto offer = [&](LiteralSet set) {
        if (!best || Better(set, *best))
            best = std::move(set);
    };
    auto endRun = [&] {
        if (!run.empty())
            offer({ run });
        run.clear();
        lastStart = kNone;
    };
    auto dropLast = [&] {
        if (lastStart != kNone)
            run.resize(lastStart);
        endRun();
    };
    size_t i = 0;
    while (i < p.size()) {
        auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) {
            size_t length = 1;
            while (
                i + length < p.size() && (static_cast<unsigned char>(p[i + length]) & 0xC0) == 0x80)
                ++length;
            lastStart = run.size();
            run.append(p.substr(i, length));
            i += length;
            continue;
        }
        switch (c) {
        case '\\': {
            if (i + 1 >= p.size())
                return std::nullopt;
            auto next = static_cast<unsigned char>(p[i + 1]);
            i += 2;
            if (next < 0x80 && !IsAsciiAlnum(next) && next > ' ') {
                lastStart = run.size();
                run.push_back(char(next));
            } else if (IsSimpleEscape(char(next))) {
                endRun();
            } else if (next >= '1' && next <= '9') {
                // A back-reference matches some text not known here.
                endRun();
                while (i < p.size() && p[i] >= '0' && p[i] <= '9')
                    ++i;
            } else if (next == 'k' && i < p.size() && p[i] == '<') {
                size_t end = p.find('>', i);
                if (end == std::string_view::npos)
                    return std::nullopt;
                endRun();
                i = end + 1;
            } else {
                return std::nullopt;
            }
            break;
        }
        case '[':
            endRun();
            i = SkipClass(p, i);
            if (i == std::string_view::npos)
                return std::nullopt;
            break;
        case '(': {
            size_t close = SkipGroup(p, i);
            if (close == std::string_view::npos)
                return std::nullopt;
            std::optional<size_t> body = GroupBody(p, i, close);
            if (!body)
                return std::nullopt;
            endRun();
            if (*body != std::string_view::npos && KeepsOne(p, close)) {
                std::optional<LiteralSet> inner
                    = AlternationSet(p.substr(*body, close - 1 - *body), depth + 1);
                if (inner)
                    offer(std::move(*inner));
            }
            i = close;
            break;
        }
        case '{':
            i = SkipInterval(p, i);
            if (i == std::string_view::npos)
                return std::nullopt;
            dropLast();
            break;
        case '+':
            // One or more: the character itself stays required.
            if (KeepsOne(p, i))
                endRun();
            else
                dropLast();
            ++i;
            break;
        case '*':
        case '?':
            dropLast();
            ++i;
            break;
        case '.':
        case '^':
        case '$':
            endRun();
            ++i;
            break;
        case ')':
        case '|':
        case ']':
        case '}':
            return std::nullopt;
        default:
            lastStart = run.size();
            run.push_back(char(c));
            ++i;
            break;
        }
    }
    endRun();
    return best;
}

std::optional<LiteralSet> AlternationSet(std::string_view p, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    std::optional<std::vector<std::string_view>> parts = SplitBars(p);
    if (!parts)
        return std::nullopt;
    LiteralSet all;
    for (std::string_view part : *parts) {
        std::optional<LiteralSet> set = SequenceSet(part, depth);
        if (!set)
            return std::nullopt;
        for (std::string& literal : *set) {
            bool known = false;
            for (const std::string& have : all)
                known = known || have == literal;
            if (!known)
                all.push_back(std::move(literal));
        }
        if (all.size() > kMaxLiterals)
            return std::nullopt;
    }
    return all;
}

bool IsNamedClass(std::string_view p, size_t at, size_t& end)
{
    // Classes whose members are all printable or tab: none holds a line feed.
    static constexpr std::string_view kNames[] = { "[:alpha:]", "[:digit:]", "[:alnum:]",
        "[:upper:]", "[:lower:]", "[:punct:]", "[:xdigit:]", "[:word:]", "[:blank:]", "[:graph:]" };
    for (std::string_view name : kNames) {
        if (p.substr(at, name.size()) == name) {
            end = at + name.size();
            return true;
        }
    }
    return false;
}

// Escapes that never stand for a line feed, in or out of a bracket expression.
bool IsLineSafeEscape(char c)
{
    return std::strchr("dwhtrfaev", c) != nullptr && c != 0;
}

// Whether the bracket expression [open, end) can hold a line feed.
bool ClassMayHoldLineFeed(std::string_view p, size_t open, size_t end)
{
    size_t i = open + 1;
    if (p[i] == '^')
        return true;
    int previous = -1; // the last single byte, for a range after it; -2: an escape
    for (; i + 1 < end; ++i) {
        auto c = static_cast<unsigned char>(p[i]);
        if (c == '\n')
            return true;
        if (c == '[') {
            size_t after = 0;
            if (!IsNamedClass(p, i, after))
                return true;
            i = after - 1;
            previous = -2;
        } else if (c == '\\') {
            char next = p[i + 1];
            if (IsAsciiAlnum(static_cast<unsigned char>(next)) && !IsLineSafeEscape(next))
                return true;
            if (next == '\n')
                return true;
            ++i;
            previous = -2;
        } else if (c == '-' && previous != -1 && i + 2 < end) {
            auto high = static_cast<unsigned char>(p[i + 1]);
            if (previous == -2 || high == '\\' || high == '[')
                return true;
            if (previous <= '\n' && high >= '\n')
                return true;
            ++i;
            previous = -1;
        } else if (c == '&' && p[i + 1] == '&') {
            return true;
        } else {
            previous = c;
        }
    }
    return false;
}

} // namespace

std::optional<std::vector<std::string>> RequiredLiteralSet(std::string_view pattern, bool asciiSafe)
{
    if (!asciiSafe) {
        for (char c : pattern)
            if (static_cast<unsigned char>(c) >= 0x80)
                return std::nullopt;
    }
    std::optional<LiteralSet> set = AlternationSet(pattern, 0);
    if (!set || set->empty())
        return std::nullopt;
    return set;
}

bool MayMatchLineFeed(std::string_view p)
{
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '\n')
            return true;
        if (c == '\\') {
            if (i + 1 >= p.size())
                return true;
            char next = p[++i];
            if (next == '\n')
                return true;
            if (!IsAsciiAlnum(static_cast<unsigned char>(next)))
                continue;
            // \z and \Z look at the end of the whole text, which a line does not show;
            // \G at where the search starts, which is each line's start there.
            if (IsLineSafeEscape(next) || std::strchr("bBA", next))
                continue;
            // A single-digit back-reference repeats text already matched; "\12" may be
            // an octal line feed.
            if (next >= '1' && next <= '9'
                && !(i + 1 < p.size() && p[i + 1] >= '0' && p[i + 1] <= '9'))
                continue;
            if (next == 'k' && i + 1 < p.size() && p[i + 1] == '<')
                continue;
            return true;
        }
        if (c == '[') {
            size_t end = SkipClass(p, i);
            if (end == std::string_view::npos || ClassMayHoldLineFeed(p, i, end))
                return true;
            i = end - 1;
            continue;
        }
        if (c == '(' && i + 1 < p.size() && p[i + 1] == '?') {
            // Groups and look-arounds only; an inline option may let "." take a line feed.
            char kind = i + 2 < p.size() ? p[i + 2] : '\0';
            if (std::strchr(":=!><", kind) == nullptr || kind == 0)
                return true;
        }
    }
    return false;
}
