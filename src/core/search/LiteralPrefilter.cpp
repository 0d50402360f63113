#include "search/LiteralPrefilter.h"

#include <cstring>
#include <optional>

#include "platform/Security.h"
#include "search/PatternAlternatives.h"

namespace {

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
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

bool LiteralPrefilter::Init(std::string_view pattern, bool ignoreCase, bool asciiSafe)
{
    Reset();
    m_ignoreCase = ignoreCase;
    std::vector<std::string> branches;
    // The split reads "|" and "\" as such, which only all-ASCII patterns allow in the
    // double-byte code pages (checked again per branch below).
    bool plainBytes = asciiSafe;
    if (!plainBytes) {
        plainBytes = true;
        for (char c : pattern)
            plainBytes = plainBytes && static_cast<unsigned char>(c) < 0x80;
    }
    std::optional<std::vector<std::string>> split
        = plainBytes ? SplitTopLevelAlternatives(pattern) : std::nullopt;
    if (split)
        branches = std::move(*split);
    else
        branches.emplace_back(pattern);
    std::vector<std::string> literals;
    size_t longest = 0;
    for (const std::string& branch : branches) {
        std::string literal = RequiredLiteral(branch, asciiSafe);
        if (literal.empty())
            return false;
        if (ignoreCase)
            for (char& c : literal)
                c = FoldAscii(c);
        longest = literal.size() > longest ? literal.size() : longest;
        literals.push_back(std::move(literal));
    }
    m_literals = std::move(literals);
    m_longest = longest;
    return true;
}

namespace {

// A-Z to a-z, sixteen bytes at a time (the compiler does not vectorise the plain loop).
void FoldAscii(const char* text, size_t count, char* out)
{
    using Bytes = unsigned char __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + sizeof(Bytes) <= count; i += sizeof(Bytes)) {
        Bytes v;
        std::memcpy(&v, text + i, sizeof v);
        Bytes upper = Bytes((v - 'A') < 26);
        v += upper & 32;
        std::memcpy(out + i, &v, sizeof v);
    }
    for (; i < count; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        out[i] = char(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

} // namespace

bool LiteralPrefilter::MayMatch(const char* text, size_t length) const
{
    if (m_literals.empty())
        return true;
    if (!m_ignoreCase) {
        for (const std::string& literal : m_literals)
            if (memmem(text, length, literal.data(), literal.size()))
                return true;
        return false;
    }
    // Folded a block at a time; consecutive blocks overlap by the longest literal less
    // one byte, so that no occurrence falls between two.
    constexpr size_t kBlock = 16384;
    if (m_longest > kBlock / 2)
        return true; // the engine decides
    char folded[kBlock];
    bool found = false;
    size_t start = 0;
    while (!found && start < length) {
        size_t count = length - start < kBlock ? length - start : kBlock;
        FoldAscii(text + start, count, folded);
        for (const std::string& literal : m_literals) {
            if (memmem(folded, count, literal.data(), literal.size())) {
                found = true;
                break;
            }
        }
        if (start + count >= length)
            break;
        start += count - (m_longest - 1 < count ? m_longest - 1 : 0);
    }
    // The block held a note's text (possibly a decrypted one).
    SecureZero(folded, length < kBlock ? length : kBlock);
    return found;
}
