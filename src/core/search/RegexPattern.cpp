// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/RegexPattern.h"

#include <oniguruma.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/CodePage.h"
#include "platform/LastError.h"
#include "search/PatternAlternatives.h"

namespace {

// A runaway pattern over one note gives up instead of stalling the tree search.
constexpr unsigned long kRetryLimitInSearch = 50'000'000;

// The shortest literal worth finding before the automaton looks at a line.
constexpr size_t kMinScannedLiteral = 2;

// Each Compile comes through here, including those for branches and those on other threads; the
// once flag lets the first call register the encodings while concurrent callers wait for it.
void InitializeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        OnigEncoding encodings[] = { ONIG_ENCODING_ASCII, ONIG_ENCODING_SJIS, ONIG_ENCODING_UTF8,
            ONIG_ENCODING_GB18030, ONIG_ENCODING_BIG5, ONIG_ENCODING_EUC_KR, ONIG_ENCODING_EUC_JP };
        (void)onig_initialize(encodings, int(sizeof(encodings) / sizeof(encodings[0])));
    });
}

// Only the name is folded to upper case, so needles must be given in upper case. They match
// anywhere in the name: "cp936" becomes "CP936" and contains "936".
bool NameHas(std::string_view name, std::initializer_list<std::string_view> needles)
{
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    for (std::string_view needle : needles)
        if (upper.find(needle) != std::string::npos)
            return true;
    return false;
}

// The library encoding whose character boundaries are those of the system code page.
OnigEncoding SystemEncoding()
{
    switch (SystemCodePageKind()) {
    case CodePageKind::Utf8:
        return ONIG_ENCODING_UTF8;
    case CodePageKind::ShiftJis:
        return ONIG_ENCODING_SJIS;
    case CodePageKind::SingleByte:
        return ONIG_ENCODING_ASCII;
    case CodePageKind::OtherMultiByte:
        break;
    }
    // A string_view cannot be built from a null pointer, so a null name becomes an empty one,
    // which contains none of the needles and ends at the single-byte encoding.
    std::string_view name = SystemCodePageName() ? SystemCodePageName() : "";
    if (NameHas(name, { "936", "GBK", "GB2312", "GB18030", "EUC-CN", "EUCCN" }))
        return ONIG_ENCODING_GB18030;
    if (NameHas(name, { "950", "BIG5", "BIG-5" }))
        return ONIG_ENCODING_BIG5;
    if (NameHas(name, { "949", "EUC-KR", "EUCKR", "UHC" }))
        return ONIG_ENCODING_EUC_KR;
    if (NameHas(name, { "EUC-JP", "EUCJP", "20932", "51932" }))
        return ONIG_ENCODING_EUC_JP;
    return ONIG_ENCODING_ASCII;
}

} // namespace

RegexPattern::~RegexPattern()
{
    Reset();
}

RegexPattern::RegexPattern(RegexPattern&& other) noexcept
    : m_regex(std::exchange(other.m_regex, nullptr))
    , m_region(std::exchange(other.m_region, nullptr))
    , m_encoding(std::exchange(other.m_encoding, nullptr))
    , m_matchParam(std::exchange(other.m_matchParam, nullptr))
    , m_branches(std::move(other.m_branches))
    , m_prefilter(std::move(other.m_prefilter))
    , m_dfa(std::move(other.m_dfa))
    , m_dfaAfterLiterals(other.m_dfaAfterLiterals)
    , m_charLength(other.m_charLength)
{ }

RegexPattern& RegexPattern::operator=(RegexPattern&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_regex = std::exchange(other.m_regex, nullptr);
        m_region = std::exchange(other.m_region, nullptr);
        m_encoding = std::exchange(other.m_encoding, nullptr);
        m_matchParam = std::exchange(other.m_matchParam, nullptr);
        m_branches = std::move(other.m_branches);
        m_prefilter = std::move(other.m_prefilter);
        m_dfa = std::move(other.m_dfa);
        m_dfaAfterLiterals = other.m_dfaAfterLiterals;
        m_charLength = other.m_charLength;
    }
    return *this;
}

void RegexPattern::Reset()
{
    if (m_region)
        onig_region_free(m_region, 1);
    if (m_regex)
        onig_free(m_regex);
    if (m_matchParam)
        onig_free_match_param(m_matchParam);
    m_matchParam = nullptr;
    m_region = nullptr;
    m_regex = nullptr;
    m_encoding = nullptr;
    m_branches.clear();
    m_prefilter.Reset();
    m_dfa.Reset();
    m_dfaAfterLiterals = false;
}

bool RegexPattern::Compile(std::string_view pattern, bool ignoreCase, std::string& errorText)
{
    Reset();
    InitializeLibrary();

    OnigEncoding encoding = SystemEncoding();
    OnigOptionType options = ONIG_OPTION_NONE;
    if (ignoreCase)
        options |= ONIG_OPTION_IGNORECASE | ONIG_OPTION_IGNORECASE_IS_ASCII;

    const auto* begin = reinterpret_cast<const OnigUChar*>(pattern.data());
    OnigErrorInfo info {};
    OnigRegex regex = nullptr;
    int rc = onig_new(
        &regex, begin, begin + pattern.size(), options, encoding, ONIG_SYNTAX_RUBY, &info);
    if (rc != ONIG_NORMAL) {
        if (regex)
            onig_free(regex);
        if (rc == ONIGERR_MEMORY) {
            errorText = "Not enough memory";
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        } else {
            OnigUChar message[ONIG_MAX_ERROR_MESSAGE_LEN] = {};
            onig_error_code_to_str(message, rc, &info);
            errorText = reinterpret_cast<const char*>(message);
            SetLastError(ERROR_INVALID_DATA);
        }
        return false;
    }
    OnigRegion* region = onig_region_new();
    OnigMatchParam* param = onig_new_match_param();
    if (!region || !param) {
        if (region)
            onig_region_free(region, 1);
        if (param)
            onig_free_match_param(param);
        onig_free(regex);
        errorText = "Not enough memory";
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    onig_initialize_match_param(param);
    onig_set_retry_limit_in_search_of_match_param(param, kRetryLimitInSearch);
    m_regex = regex;
    m_region = region;
    m_encoding = encoding;
    m_matchParam = param;
    // Lines and the automaton step over a character as the engine does, by its first byte.
    for (unsigned b = 0; b < 256; ++b) {
        OnigUChar bytes[8] = { OnigUChar(b), 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80 };
        int length = ONIGENC_MBC_ENC_LEN(m_encoding, bytes);
        m_charLength[b] = uint8_t(length < 1 ? 1 : length > 8 ? 8 : length);
    }
    CodePageKind kind = SystemCodePageKind();
    bool asciiSafe = kind == CodePageKind::Utf8 || kind == CodePageKind::SingleByte;
    (void)m_prefilter.Init(pattern, ignoreCase, asciiSafe);
    if (asciiSafe)
        CompileAutomaton(pattern, ignoreCase);
    if (!m_dfa.IsActive())
        CompileBranches(pattern, ignoreCase);
    return true;
}

void RegexPattern::CompileAutomaton(std::string_view pattern, bool ignoreCase)
{
    if (!m_dfa.Init(pattern, ignoreCase, m_charLength))
        return;
    // Literals of two bytes or more are found faster than the automaton walks; those
    // of one byte are on nearly every line.
    size_t shortest = 0;
    if (m_prefilter.IsActive() && m_prefilter.WithinLines()) {
        shortest = std::string::npos;
        for (const std::string& literal : m_prefilter.Literals())
            shortest = literal.size() < shortest ? literal.size() : shortest;
    }
    m_dfaAfterLiterals = shortest >= kMinScannedLiteral && shortest != std::string::npos;
}

// The split is all or nothing: branches are compiled into a local vector and moved in only when
// each has succeeded. With "a|b" and only "a" kept, Contains would answer NotFound for the text
// "b".
void RegexPattern::CompileBranches(std::string_view pattern, bool ignoreCase)
{
    CodePageKind kind = SystemCodePageKind();
    if (kind != CodePageKind::Utf8 && kind != CodePageKind::SingleByte)
        return;
    std::optional<std::vector<std::string>> branches = SplitTopLevelAlternatives(pattern);
    if (!branches)
        return;
    std::vector<RegexPattern> compiled(branches->size());
    std::string ignored;
    for (size_t i = 0; i < branches->size(); ++i) {
        // A branch that does not compile alone keeps the whole pattern in charge.
        if (!compiled[i].Compile((*branches)[i], ignoreCase, ignored))
            return;
    }
    m_branches = std::move(compiled);
}

namespace {

// A valid pattern that backtracks past the retry limit on this text: the text counts as
// not matching, so one runaway note does not abort a search through many.
bool IsRetryLimit(int rc)
{
    return rc == ONIGERR_RETRY_LIMIT_IN_MATCH_OVER || rc == ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER
        || rc == ONIGERR_MATCH_STACK_LIMIT_OVER;
}

} // namespace

RegexPattern::Outcome RegexPattern::Contains(const char* text, size_t length)
{
    size_t matchStart = 0, matchEnd = 0;
    if (!m_regex)
        return Outcome::NotFound;
    if (!text)
        length = 0;
    if (m_dfa.IsActive())
        return ContainsOnAutomatonLines(text ? text : "", length);
    if (m_prefilter.IsActive() && m_prefilter.WithinLines())
        return ContainsOnLiteralLines(text ? text : "", length);
    if (!m_prefilter.MayMatch(text ? text : "", length))
        return Outcome::NotFound;
    if (m_branches.empty())
        return Run(text, length, 0, length, matchStart, matchEnd);
    for (RegexPattern& branch : m_branches) {
        Outcome outcome = branch.Run(text, length, 0, length, matchStart, matchEnd);
        if (outcome != Outcome::NotFound)
            return outcome;
    }
    return Outcome::NotFound;
}

RegexPattern::Outcome RegexPattern::ContainsOnLiteralLines(const char* text, size_t length)
{
    // Every match holds a literal and no line feed, so it lies on a line that holds one.
    // The engine sees the text from its start (look-behind reads as in a search of all
    // of it) to the end of that line: given the whole rest, it would look for its own
    // literals far past the line on every call.
    size_t matchStart = 0, matchEnd = 0;
    for (size_t from = 0; from < length;) {
        size_t at = m_prefilter.Find(text, length, from);
        if (at == MultiLiteralScanner::kNotFound)
            break;
        const void* before = at > from ? memrchr(text + from, '\n', at - from) : nullptr;
        size_t lineStart = before ? size_t(static_cast<const char*>(before) - text) + 1 : from;
        const void* after = std::memchr(text + at, '\n', length - at);
        size_t lineEnd = after ? size_t(static_cast<const char*>(after) - text) : length;
        if (LineFeedInCharacter(text, length, lineStart, lineEnd))
            return Run(text, length, 0, length, matchStart, matchEnd);
        Outcome outcome = Run(text, lineEnd, lineStart, lineEnd, matchStart, matchEnd);
        if (outcome != Outcome::NotFound)
            return outcome;
        from = lineEnd + 1;
    }
    return Outcome::NotFound;
}

RegexPattern::Outcome RegexPattern::ContainsOnAutomatonLines(const char* text, size_t length)
{
    size_t matchStart = 0, matchEnd = 0;
    size_t at = 0;
    for (size_t from = 0; from <= length;) {
        size_t lineStart = from, lineEnd = length;
        LazyDfa::Scan scan = LazyDfa::Scan::None;
        if (m_dfaAfterLiterals) {
            size_t literal = m_prefilter.Find(text, length, from);
            if (literal == MultiLiteralScanner::kNotFound)
                return Outcome::NotFound;
            const void* before
                = literal > from ? memrchr(text + from, '\n', literal - from) : nullptr;
            lineStart = before ? size_t(static_cast<const char*>(before) - text) + 1 : from;
            const void* after = std::memchr(text + literal, '\n', length - literal);
            lineEnd = after ? size_t(static_cast<const char*>(after) - text) : length;
            if (LineFeedInCharacter(text, length, lineStart, lineEnd))
                return Run(text, length, 0, length, matchStart, matchEnd);
            scan = m_dfa.Find(text, lineEnd, lineStart, at);
        } else {
            scan = m_dfa.Find(text, length, from, at);
            if (scan == LazyDfa::Scan::Candidate) {
                // The line the match ends on; a line feed at `at` ends it.
                const void* before = at > from ? memrchr(text + from, '\n', at - from) : nullptr;
                lineStart = before ? size_t(static_cast<const char*>(before) - text) + 1 : from;
                const void* after
                    = at < length ? std::memchr(text + at, '\n', length - at) : nullptr;
                lineEnd = after ? size_t(static_cast<const char*>(after) - text) : length;
            }
        }
        if (scan == LazyDfa::Scan::Bail)
            return Run(text, length, 0, length, matchStart, matchEnd);
        if (scan == LazyDfa::Scan::Candidate) {
            Outcome outcome = RunOnLine(text, length, lineStart, lineEnd);
            if (outcome != Outcome::NotFound)
                return outcome;
            // The automaton starts the next line afresh: nothing may run into it.
            if (!m_dfaAfterLiterals && LineFeedInCharacter(text, length, lineEnd, lineEnd))
                return Run(text, length, 0, length, matchStart, matchEnd);
        } else if (!m_dfaAfterLiterals) {
            return Outcome::NotFound;
        }
        from = lineEnd + 1;
    }
    return Outcome::NotFound;
}

bool RegexPattern::ClaimsLineFeed(const char* text, size_t lineFeed) const
{
    // In ill-formed text a first byte may claim the line feed after it as part of its
    // character, which the engine then steps over: a match may run across that line end.
    for (size_t back = 1; back <= 7 && back <= lineFeed; ++back)
        if (m_charLength[static_cast<unsigned char>(text[lineFeed - back])] > back)
            return true;
    return false;
}

bool RegexPattern::LineFeedInCharacter(
    const char* text, size_t length, size_t lineStart, size_t lineEnd) const
{
    return (lineStart > 0 && ClaimsLineFeed(text, lineStart - 1))
        || (lineEnd < length && ClaimsLineFeed(text, lineEnd));
}

RegexPattern::Outcome RegexPattern::RunOnLine(
    const char* text, size_t length, size_t lineStart, size_t lineEnd)
{
    // The engine sees the text from its start (look-behind reads as in a search of all
    // of it) and the line feed after the line, so "^" and "$" read as in the whole.
    size_t matchStart = 0, matchEnd = 0;
    size_t end = lineEnd < length ? lineEnd + 1 : length;
    return Run(text, end, lineStart, lineEnd, matchStart, matchEnd);
}

RegexPattern::Outcome RegexPattern::Run(const char* text, size_t length, size_t from, size_t range,
    size_t& matchStart, size_t& matchEnd)
{
    if (!m_regex)
        return Outcome::NotFound;
    static const char empty[1] = { 0 };
    if (!text)
        text = empty;
    const auto* str = reinterpret_cast<const OnigUChar*>(text);

    onig_region_clear(m_region);
    int rc = onig_search_with_param(m_regex, str, str + length, str + from, str + range, m_region,
        ONIG_OPTION_NONE, m_matchParam);

    if (rc == ONIG_MISMATCH || IsRetryLimit(rc))
        return Outcome::NotFound;
    if (rc < 0) {
        // Memory or a retry limit: the engine could not answer, which is not "no match".
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return Outcome::Failed;
    }
    matchStart = size_t(m_region->beg[0]);
    matchEnd = size_t(m_region->end[0]);
    return Outcome::Found;
}

RegexPattern::Outcome RegexPattern::SearchForward(
    const char* text, size_t length, size_t from, size_t& matchStart, size_t& matchEnd)
{
    // `from` equal to the length is let through, since an empty match can begin at the very end.
    if (from > length)
        return Outcome::NotFound;
    return Run(text, length, from, length, matchStart, matchEnd);
}

RegexPattern::Outcome RegexPattern::SearchBackward(
    const char* text, size_t length, size_t from, size_t& matchStart, size_t& matchEnd)
{
    if (!m_regex)
        return Outcome::NotFound;
    static const char empty[1] = { 0 };
    if (!text)
        text = empty;
    if (from > length)
        from = CharStart(text, length, length);
    const auto* str = reinterpret_cast<const OnigUChar*>(text);

    // The library's own backward search skips matches that run past the start position,
    // so each position is tried in turn, nearest first.
    Outcome outcome = Outcome::NotFound;
    for (size_t pos = from;; pos = CharStart(text, length, pos - 1)) {
        onig_region_clear(m_region);
        int rc = onig_match_with_param(
            m_regex, str, str + length, str + pos, m_region, ONIG_OPTION_NONE, m_matchParam);
        if (rc >= 0) {
            matchStart = size_t(m_region->beg[0]);
            matchEnd = size_t(m_region->end[0]);
            outcome = Outcome::Found;
            break;
        }
        if (IsRetryLimit(rc))
            break;
        if (rc != ONIG_MISMATCH) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            outcome = Outcome::Failed;
            break;
        }
        if (pos == 0)
            break;
    }
    return outcome;
}

// With a three-byte UTF-8 character at 0 to 2, `pos` 1 goes back to head 0, steps 3 and returns 3.
// A `pos` already on a boundary is its own head, so the loop does not run and it is returned
// unchanged.
size_t RegexPattern::NextCharBoundary(const char* text, size_t length, size_t pos) const
{
    if (!m_encoding || pos == 0 || pos >= length)
        return pos > length ? length : pos;
    const auto* str = reinterpret_cast<const OnigUChar*>(text);
    // Step whole characters from the head of the one holding `pos`; in ill-formed text
    // that head may lie several characters back.
    size_t boundary = size_t(onigenc_get_left_adjust_char_head(m_encoding, str, str + pos) - str);
    while (boundary < pos) {
        // Advancing by at least one byte guarantees that the loop ends.
        int step = ONIGENC_MBC_ENC_LEN(m_encoding, str + boundary);
        boundary += step > 0 ? size_t(step) : 1;
    }
    // A broken sequence at the end may claim more bytes than are left.
    return boundary > length ? length : boundary;
}

size_t RegexPattern::CharStart(const char* text, size_t length, size_t pos) const
{
    // Both ends of the text count as boundaries and are returned as they are, which also keeps the
    // library from reading at or beyond the end.
    if (!m_encoding || pos == 0 || pos >= length)
        return pos > length ? length : pos;
    const auto* str = reinterpret_cast<const OnigUChar*>(text);
    const OnigUChar* head = onigenc_get_left_adjust_char_head(m_encoding, str, str + pos);
    return head ? size_t(head - str) : pos;
}
