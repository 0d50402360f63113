// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchEngine.h"

#include <cstring>

#include "platform/CodePage.h"
#include "platform/LastError.h"
#include "platform/Security.h"
#include "store/MemoNote.h"

namespace {

// Turns a UTF-16 pattern into code-page bytes, compiles them, and runs the result over note
// bodies, file names or text handed in by the caller. Prepare converts and passes the bytes to
// Compile, which stores them so that Clone can compile them again without converting. The
// positional searches end in Finish, which records the offsets and whether the engine failed.
// Search uses the forward one for file names but SearchText for bodies, which needs only a yes or
// no and so leaves the offsets alone.
constexpr const char* kNotEnoughMemory = "Not enough memory";
constexpr const char* kUnrepresentable
    = "pattern has a character that the system code page cannot represent";

// The last part of a relative path without the extension after its last dot.
std::u16string_view BaseName(std::u16string_view path)
{
    // The dot is looked for only after the last backslash, so a dot in a folder name cuts nothing:
    // "a.b\note" gives "note", and "x\b.c.txt" gives "b.c".
    size_t slash = path.rfind(u'\\');
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? name : name.substr(0, dot);
}

// Converts UTF-16 to code-page bytes. The platform turns what the code page cannot hold
// into "?", which in a pattern is a quantifier and would silently change its meaning;
// with `refuseUnrepresentable` such a text fails with `unrepresentable` set.
bool ToCodePage(
    std::u16string_view text, std::string& out, bool refuseUnrepresentable, bool& unrepresentable)
{
    unrepresentable = false;
    out.clear();
    // Empty text has to succeed here, because further down a size of 0 counts as a failed
    // conversion.
    if (text.empty())
        return true;
    int needed = WideCharToMultiByte(text.data(), int(text.size()), nullptr, 0);
    if (needed <= 0)
        return false;
    try {
        out.resize(size_t(needed));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    int written = WideCharToMultiByte(text.data(), int(text.size()), out.data(), needed);
    if (written <= 0)
        return false;
    out.resize(size_t(written));
    if (!refuseUnrepresentable)
        return true;
    // Comparing counts lets typed question marks through: "a?" has one before and one after, while
    // "?" plus one character replaced by "?" has one before and two after and is refused.
    size_t questionsIn = 0;
    for (char16_t c : text)
        questionsIn += c == u'?';
    size_t questionsOut = 0;
    for (char c : out)
        questionsOut += c == '?';
    if (questionsOut != questionsIn) {
        unrepresentable = true;
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

} // namespace

SearchEngine::~SearchEngine() = default;

bool SearchEngine::Init(bool includeEncrypted, bool fileNameMode, PasswordManager* passwordManager)
{
    m_includeEncrypted = includeEncrypted;
    m_fileNameMode = fileNameMode;
    m_passwordManager = passwordManager;
    return true;
}

bool SearchEngine::Prepare(std::u16string_view pattern, bool caseSensitive, std::string& errorText)
{
    std::string bytes;
    bool unrepresentable = false;
    if (!ToCodePage(pattern, bytes, true, unrepresentable)) {
        m_pattern.Reset();
        if (unrepresentable) {
            errorText = kUnrepresentable;
        } else {
            errorText = kNotEnoughMemory;
            // Any conversion failure other than an unrepresentable character is reported as lack
            // of memory, whatever error was set before.
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        }
        return false;
    }
    return Compile(bytes, caseSensitive, errorText);
}

bool SearchEngine::Compile(
    std::string_view codePagePattern, bool caseSensitive, std::string& errorText)
{
    try {
        m_codePagePattern.assign(codePagePattern);
    } catch (const std::bad_alloc&) {
        m_pattern.Reset();
        errorText = kNotEnoughMemory;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The pattern takes an ignore-case flag, the opposite sense of this parameter, hence the
    // negation.
    if (!m_pattern.Compile(m_codePagePattern, !caseSensitive, errorText))
        return false;
    m_caseSensitive = caseSensitive;
    return true;
}

bool SearchEngine::Finish(RegexPattern::Outcome outcome, size_t start, size_t end)
{
    // Written for every outcome, so a success or a plain miss also clears an earlier failure.
    m_lastSearchFailed = outcome == RegexPattern::Outcome::Failed;
    if (outcome != RegexPattern::Outcome::Found)
        return false;
    m_matchStart = int32_t(start);
    m_matchEnd = int32_t(end);
    return true;
}

bool SearchEngine::SearchForward(const char* text, int32_t start, bool skip)
{
    // Cleared up front because the early returns below bypass Finish and would otherwise leave the
    // previous search's failure showing.
    m_lastSearchFailed = false;
    if (!m_pattern.IsCompiled())
        return true;
    if (!text || start < 0)
        return false;
    size_t length = std::strlen(text);
    size_t from = size_t(start);
    if (from > length)
        return false;
    // One byte on may be the middle of a character: from 0, with a two-byte character there, 1 is
    // moved on to 2. At the end of the text `from` stays put, so only an empty match is still
    // possible.
    if (skip && from < length)
        from = m_pattern.NextCharBoundary(text, length, from + 1);
    size_t matchStart = 0, matchEnd = 0;
    RegexPattern::Outcome outcome
        = m_pattern.SearchForward(text, length, from, matchStart, matchEnd);
    return Finish(outcome, matchStart, matchEnd);
}

bool SearchEngine::SearchBackward(const char* text, int32_t start, bool skip)
{
    m_lastSearchFailed = false;
    if (!m_pattern.IsCompiled())
        return true;
    if (!text)
        return false;
    // Widened to 64 bits so that subtracting 1 cannot overflow. Skipping from 0 gives -1, which is
    // a miss.
    int64_t p = skip ? int64_t(start) - 1 : int64_t(start);
    if (p < 0)
        return false;
    size_t length = std::strlen(text);
    // A start past the end is pulled back to the end, whereas the forward search returns false for
    // it. CharStart then steps back to a character's first byte, as the engine needs a boundary.
    size_t from = m_pattern.CharStart(text, length, size_t(p) > length ? length : size_t(p));
    size_t matchStart = 0, matchEnd = 0;
    RegexPattern::Outcome outcome
        = m_pattern.SearchBackward(text, length, from, matchStart, matchEnd);
    return Finish(outcome, matchStart, matchEnd);
}

MatchResult SearchEngine::Search(const MemoNote& note)
{
    if (m_fileNameMode) {
        std::string name;
        bool unrepresentable = false;
        // Replacement by "?" is accepted here, since in a searched name it is plain text and not a
        // quantifier.
        if (!ToCodePage(BaseName(note.GetMemoPath()), name, false, unrepresentable))
            return MatchResult::Failed;
        if (SearchForward(name.c_str(), 0, false))
            return MatchResult::Matched;
        // False alone does not tell a miss from an engine failure; the flag just set by
        // SearchForward does.
        return m_lastSearchFailed ? MatchResult::Failed : MatchResult::NotMatched;
    }

    // Tested before the body is requested, so an excluded encrypted note never reaches the
    // password manager.
    if (!m_includeEncrypted && note.IsEncrypted())
        return MatchResult::NotMatched;
    SecureAString body = note.GetMemoBodyA(m_passwordManager);
    if (body.IsNull())
        return MatchResult::Failed;
    // The holder wipes the whole body when it goes out of scope.
    MatchResult result = SearchText(body.CStr());
    // The scan leaves pieces of the text on the stack: vector registers saved there by
    // the dynamic loader's first binding of a routine, below the prefilter's 16 KiB block.
    if (note.IsEncrypted())
        BurnStack(32 * 1024);
    return result;
}

MatchResult SearchEngine::SearchText(const char* text)
{
    // Building the view measures up to the first NUL, so `text` must not be null.
    return SearchText(std::string_view(text));
}

MatchResult SearchEngine::SearchText(std::string_view text)
{
    // Only the answer is needed here, so the pattern may answer branch by branch.
    m_lastSearchFailed = false;
    if (!m_pattern.IsCompiled())
        return MatchResult::Matched;
    switch (m_pattern.Contains(text.data(), text.size())) {
    case RegexPattern::Outcome::Found:
        return MatchResult::Matched;
    case RegexPattern::Outcome::NotFound:
        return MatchResult::NotMatched;
    case RegexPattern::Outcome::Failed:
        break;
    }
    m_lastSearchFailed = true;
    return MatchResult::Failed;
}

// The copy gets its own compiled pattern, since one may be used by only one thread at a time. The
// password manager is shared by pointer and must outlive both engines.
std::unique_ptr<SearchEngine> SearchEngine::Clone() const
{
    std::unique_ptr<SearchEngine> copy;
    try {
        copy = std::make_unique<SearchEngine>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    (void)copy->Init(m_includeEncrypted, m_fileNameMode, m_passwordManager);
    // The engine's message is dropped; the caller gets null and the last error.
    std::string errorText;
    if (!copy->Compile(m_codePagePattern, m_caseSensitive, errorText))
        return nullptr;
    return copy;
}
