// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/LiveFilterQuery.h"

#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/CodePage.h"
#include "platform/LastError.h"
#include "search/SearchEngine.h"
#include "text/CodePageText.h"

namespace {

inline uint8_t Fold(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? uint8_t(c - ('a' - 'A')) : c;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'
        || c == u'\u3000';
}

// The word as a literal for the regular-expression engine: every ASCII character that is
// not a letter or a digit gets a backslash, which makes it stand for itself.
std::u16string EscapeLiteral(std::u16string_view word)
{
    std::u16string out;
    out.reserve(word.size() * 2);
    for (char16_t c : word) {
        bool alnum
            = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (c < 0x80 && !alnum)
            out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

std::vector<std::u16string_view> SplitWords(std::u16string_view text)
{
    std::vector<std::u16string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !IsSpace(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool IsRegexField(std::u16string_view field)
{
    return !field.empty() && field.front() == u'/';
}

} // namespace

namespace {

inline bool IsAsciiLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the folded needle matches at `t` (m bytes readable there).
inline bool MatchesAt(const uint8_t* t, const uint8_t* p, size_t m)
{
    for (size_t k = 0; k < m; ++k)
        if (Fold(t[k]) != p[k])
            return false;
    return true;
}

#if defined(__SSE2__)
// Sixteen positions at a time: a position is a candidate when its byte and the byte
// m - 1 further on agree with the needle's first and last bytes (letters compared with
// their 0x20 bit set, which makes both cases alike), and only candidates are compared
// in full. This is the order in which a needle is most cheaply refuted.
bool ContainsFoldedSimd(const uint8_t* t, size_t n, const uint8_t* p, size_t m)
{
    const uint8_t first = p[0];
    const uint8_t last = p[m - 1];
    const __m128i firstBit = _mm_set1_epi8(IsAsciiLetter(first) ? 0x20 : 0);
    const __m128i lastBit = _mm_set1_epi8(IsAsciiLetter(last) ? 0x20 : 0);
    const __m128i firstWant = _mm_set1_epi8(char(IsAsciiLetter(first) ? (first | 0x20) : first));
    const __m128i lastWant = _mm_set1_epi8(char(IsAsciiLetter(last) ? (last | 0x20) : last));
    size_t pos = 0;
    for (; pos + m - 1 + 16 <= n; pos += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + m - 1));
        __m128i hitA = _mm_cmpeq_epi8(_mm_or_si128(a, firstBit), firstWant);
        __m128i hitB = _mm_cmpeq_epi8(_mm_or_si128(b, lastBit), lastWant);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(hitA, hitB)));
        while (mask) {
            unsigned bit = unsigned(__builtin_ctz(mask));
            if (MatchesAt(t + pos + bit, p, m))
                return true;
            mask &= mask - 1;
        }
    }
    for (; pos + m <= n; ++pos)
        if (MatchesAt(t + pos, p, m))
            return true;
    return false;
}
#endif

} // namespace

bool ContainsFoldedAscii(std::string_view text, std::string_view foldedNeedle)
{
    const size_t m = foldedNeedle.size();
    const size_t n = text.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const auto* p = reinterpret_cast<const uint8_t*>(foldedNeedle.data());
#if defined(__SSE2__)
    return ContainsFoldedSimd(t, n, p, m);
#else
    for (size_t pos = 0; pos + m <= n; ++pos)
        if (MatchesAt(t + pos, p, m))
            return true;
    return false;
#endif
}

// ---- LiveFilterQuery ----

bool LiveFilterQuery::Parse(std::u16string_view field, std::string& errorText)
{
    m_kind = Kind::Empty;
    m_words.clear();
    m_pattern.clear();
    m_field.assign(field);
    CodePageKind codePage = SystemCodePageKind();
    m_wordsUseEngine
        = codePage == CodePageKind::ShiftJis || codePage == CodePageKind::OtherMultiByte;

    // The engine does the checks a typed pattern gets everywhere else: a character the
    // code page cannot hold, or a pattern that does not compile.
    SearchEngine check;
    (void)check.Init(false, false, nullptr);
    if (IsRegexField(field)) {
        std::u16string_view pattern = field.substr(1);
        if (!check.Prepare(pattern, false, errorText))
            return false;
        m_pattern = check.CodePagePattern();
        m_kind = pattern.empty() ? Kind::Empty : Kind::Regex;
        return true;
    }
    for (std::u16string_view word : SplitWords(field)) {
        if (!check.Prepare(EscapeLiteral(word), false, errorText)) {
            m_words.clear();
            return false;
        }
        std::optional<std::string> bytes = ToCodePageString(word);
        if (!bytes) {
            m_words.clear();
            errorText = "Not enough memory";
            return false;
        }
        for (char& c : *bytes)
            c = char(Fold(uint8_t(c)));
        m_words.push_back(std::move(*bytes));
    }
    m_kind = m_words.empty() ? Kind::Empty : Kind::Words;
    return true;
}

bool LiveFilterQuery::Narrows(std::u16string_view older, std::u16string_view newer)
{
    if (IsRegexField(older) || IsRegexField(newer) || SplitWords(older).empty())
        return false;
    return newer.size() >= older.size() && newer.substr(0, older.size()) == older;
}

std::u16string LiveFilterQuery::GrepPattern() const
{
    if (m_kind == Kind::Regex)
        return std::u16string(m_field.substr(1));
    if (m_kind != Kind::Words)
        return {};
    // Anchored at the start, so the engine tries one position only; each look-ahead
    // scans the whole text (line ends included) for its word.
    std::u16string pattern = u"\\A";
    for (std::u16string_view word : SplitWords(m_field))
        pattern += u"(?=[\\s\\S]*?" + EscapeLiteral(word) + u")";
    return pattern;
}

std::u16string LiveFilterQuery::HighlightPattern() const
{
    if (m_kind == Kind::Regex)
        return std::u16string(m_field.substr(1));
    std::u16string pattern;
    for (std::u16string_view word : SplitWords(m_field)) {
        if (!pattern.empty())
            pattern.push_back(u'|');
        pattern += EscapeLiteral(word);
    }
    return pattern;
}

// ---- LiveFilterMatcher ----

bool LiveFilterMatcher::Init(const LiveFilterQuery& query)
{
    m_query = &query;
    m_wordPatterns.clear();
    m_pattern.Reset();
    std::string errorText;
    try {
        m_pending.assign(query.Words().size(), 0);
        if (query.GetKind() == LiveFilterQuery::Kind::Regex)
            return m_pattern.Compile(query.Pattern(), true, errorText);
        if (query.WordsUseEngine()) {
            for (std::u16string_view word : SplitWords(query.Field())) {
                std::optional<std::string> bytes = ToCodePageString(EscapeLiteral(word));
                RegexPattern pattern;
                if (!bytes || !pattern.Compile(*bytes, true, errorText))
                    return false;
                m_wordPatterns.push_back(std::move(pattern));
            }
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

bool LiveFilterMatcher::HasWord(size_t i, std::string_view text)
{
    if (m_wordPatterns.empty())
        return ContainsFoldedAscii(text, m_query->Words()[i]);
    return Answer(m_wordPatterns[i].Contains(text.data(), text.size()));
}

bool LiveFilterMatcher::HasPattern(std::string_view text)
{
    return Answer(m_pattern.Contains(text.data(), text.size()));
}

bool LiveFilterMatcher::Answer(RegexPattern::Outcome outcome)
{
    // A text the engine could not finish counts as not matching, and the run says so.
    if (outcome == RegexPattern::Outcome::Failed)
        m_failed = true;
    return outcome == RegexPattern::Outcome::Found;
}

LiveFilterMatcher::Result LiveFilterMatcher::Match(std::string_view name, TextSource& source)
{
    m_failed = false;
    if (!m_query || m_query->IsEmpty())
        return Result::Matched;
    const bool regex = m_query->GetKind() == LiveFilterQuery::Kind::Regex;
    size_t pending = 0;
    if (regex) {
        if (HasPattern(name))
            return Result::Matched;
        pending = 1;
    } else {
        for (size_t i = 0; i < m_pending.size(); ++i) {
            bool inName = HasWord(i, name);
            m_pending[i] = inName ? 0 : 1;
            pending += inName ? 0 : 1;
        }
        if (pending == 0)
            return Result::Matched;
    }
    if (m_failed)
        return Result::Failed;

    SecureAString text;
    bool readFailed = false;
    if (!source.ReadText(text, readFailed))
        return readFailed ? Result::Failed : Result::NotMatched;
    // A text is searched only up to its first NUL, as every search does.
    std::string_view view(text.CStr());
    bool matched = true;
    if (regex) {
        matched = HasPattern(view);
    } else {
        for (size_t i = 0; i < m_pending.size() && matched; ++i)
            if (m_pending[i])
                matched = HasWord(i, view);
    }
    if (m_failed)
        return Result::Failed;
    return matched ? Result::Matched : Result::NotMatched;
}
