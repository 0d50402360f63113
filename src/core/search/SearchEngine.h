// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One prepared search: a pattern compiled over code-page bytes plus the options that
// decide where it is looked for (a note's text or its file name; encrypted notes or
// not). Find in note, the tree search and the find filter all go through it.
//
// Owned by exactly one holder; used by one thread at a time. Prepare and Clone run on
// the window thread; Search may run on the tree-search worker.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "search/RegexPattern.h"

class MemoNote;
class PasswordManager;

// Result of SearchEngine::Search; the numbers are part of the interface.
enum class MatchResult : int32_t { Matched = 0, NotMatched = 1, Failed = 2 };

class SearchEngine
{
public:
    SearchEngine() = default;
    ~SearchEngine();
    SearchEngine(const SearchEngine&) = delete;
    SearchEngine& operator=(const SearchEngine&) = delete;

    // Stores the options; the password manager is borrowed. Always true.
    bool Init(bool includeEncrypted, bool fileNameMode, PasswordManager* passwordManager);

    // Converts the pattern to the system code page and compiles it (a previous pattern
    // is freed first). False: no compiled pattern; `errorText` holds the engine's own
    // English text, or "Not enough memory" (last error ERROR_NOT_ENOUGH_MEMORY), or a
    // text saying that the pattern holds a character the code page cannot represent.
    [[nodiscard]] bool Prepare(
        std::u16string_view pattern, bool caseSensitive, std::string& errorText);

    // Search a NUL-terminated code-page text (up to its first NUL) from byte `start`.
    // `skip` first moves one byte (forward: unless at the end; backward: to start - 1),
    // landing on a character boundary. On success MatchStart/MatchEnd are set; a failed
    // search leaves them unchanged. Without a compiled pattern every search succeeds
    // and leaves them unchanged.
    [[nodiscard]] bool SearchForward(const char* text, int32_t start, bool skip);
    [[nodiscard]] bool SearchBackward(const char* text, int32_t start, bool skip);
    // True when the last SearchForward/SearchBackward returned false because the engine
    // gave up rather than because nothing matched (last error set then).
    [[nodiscard]] bool LastSearchFailed() const { return m_lastSearchFailed; }

    // Whether the note matches: its base file name in file-name mode (no password is
    // ever asked), else its text (encrypted notes only with include-encrypted; the body
    // is wiped before release). Failed when the name or the body cannot be obtained
    // (read error, no password, wrong password) with the note's last error, or when the
    // engine gave up on the text.
    [[nodiscard]] MatchResult Search(const MemoNote& note);
    // The same answer for a note whose code-page text (up to its first NUL) the
    // caller has read itself: Failed only when the engine gave up.
    [[nodiscard]] MatchResult SearchText(const char* text);
    // The same for text that holds no NUL, all of which is searched.
    [[nodiscard]] MatchResult SearchText(std::string_view text);

    // A new engine with the same pattern and options, or null (last error set).
    [[nodiscard]] std::unique_ptr<SearchEngine> Clone() const;

    [[nodiscard]] int32_t MatchStart() const { return m_matchStart; }
    [[nodiscard]] int32_t MatchEnd() const { return m_matchEnd; }
    [[nodiscard]] bool IsCaseSensitive() const { return m_caseSensitive; }
    [[nodiscard]] bool IsFileNameMode() const { return m_fileNameMode; }
    [[nodiscard]] bool IsIncludeEncrypted() const { return m_includeEncrypted; }
    [[nodiscard]] bool IsPrepared() const { return m_pattern.IsCompiled(); }
    [[nodiscard]] PasswordManager* GetPasswordManager() const { return m_passwordManager; }
    // Whether the line feed at `lineFeed` of `text` lies inside a character of ill-formed
    // text, so a match may run over it (see RegexPattern::ClaimsLineFeed).
    [[nodiscard]] bool LineFeedInCharacter(const char* text, size_t lineFeed) const
    {
        return m_pattern.ClaimsLineFeed(text, lineFeed);
    }
    // The pattern in the system code page, as it was compiled.
    [[nodiscard]] const std::string& CodePagePattern() const { return m_codePagePattern; }

private:
    [[nodiscard]] bool Compile(
        std::string_view codePagePattern, bool caseSensitive, std::string& errorText);
    [[nodiscard]] bool Finish(RegexPattern::Outcome outcome, size_t start, size_t end);

    int32_t m_matchStart = 0;
    int32_t m_matchEnd = 0;
    bool m_caseSensitive = false;
    bool m_fileNameMode = false;
    std::string m_codePagePattern;
    bool m_includeEncrypted = false;
    RegexPattern m_pattern;
    PasswordManager* m_passwordManager = nullptr;
    bool m_lastSearchFailed = false;
};
