// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the live filter's field asks for, and the answer for one note. Plain text is a
// list of words separated by white space, every one of which must occur (literally,
// folding the 26 ASCII letters only, as every search of Vellu folds) in the note's name
// or in its text; a text starting with "/" is a regular expression for the search
// engine, matched against the name or the text. Both are code-page bytes.
//
// A query is parsed once on the window thread and then shared, read-only, by the
// worker threads; each thread matches through its own LiveFilterMatcher, since a
// compiled pattern serves one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SecureString.h"
#include "search/RegexPattern.h"

class LiveFilterQuery
{
public:
    enum class Kind { Empty, Words, Regex };

    // Parses the field's text. False only for a regular expression that does not
    // compile (or a word the code page cannot hold): `errorText` holds the engine's own
    // English text and the query is Empty.
    [[nodiscard]] bool Parse(std::u16string_view field, std::string& errorText);

    [[nodiscard]] Kind GetKind() const { return m_kind; }
    [[nodiscard]] bool IsEmpty() const { return m_kind == Kind::Empty; }
    [[nodiscard]] std::u16string_view Field() const { return m_field; }
    // Word mode: the words in code-page bytes, in the order typed.
    [[nodiscard]] const std::vector<std::string>& Words() const { return m_words; }
    // Regex mode: the pattern in code-page bytes (without the "/").
    [[nodiscard]] const std::string& Pattern() const { return m_pattern; }
    // Whether literal words are matched by the engine rather than byte by byte (code
    // pages in which a byte match could start inside a character).
    [[nodiscard]] bool WordsUseEngine() const { return m_wordsUseEngine; }

    // True when every note that matches `newer` also matched `older`, so a run for
    // `newer` needs to check only the matches of `older`: both are word queries and
    // `newer` is `older` with more typed at its end.
    [[nodiscard]] static bool Narrows(std::u16string_view older, std::u16string_view newer);

    // The pattern a quick filter folder searches the notes' text with, ignoring case, to
    // keep this query as a saved search: the regular expression itself, or one
    // look-ahead per word from the start of the text. Empty for an empty query.
    [[nodiscard]] std::u16string GrepPattern() const;
    // The pattern that finds each occurrence of any word (or of the expression) in a
    // text, ignoring case: what the editor highlights and Find Next walks through.
    [[nodiscard]] std::u16string HighlightPattern() const;

private:
    Kind m_kind = Kind::Empty;
    std::u16string m_field;
    std::vector<std::string> m_words;
    std::string m_pattern;
    bool m_wordsUseEngine = false;
};

// The answer for one note, on one thread.
class LiveFilterMatcher
{
public:
    enum class Result { Matched, NotMatched, Failed };

    // Where the text of the note comes from when the name alone does not decide. It
    // fills `text` and returns true, or returns false when the note has no text to
    // offer (an encrypted note without the password): the note is then judged by its
    // name only. A read error is reported through `failed`.
    class TextSource
    {
    public:
        virtual ~TextSource() = default;
        [[nodiscard]] virtual bool ReadText(SecureAString& text, bool& failed) = 0;
    };

    // Compiles this thread's copies of the query's patterns. False (last error set) when
    // a copy cannot be compiled, which only a lack of memory can cause after Parse.
    [[nodiscard]] bool Init(const LiveFilterQuery& query);

    // `name` is the note's headline in code-page bytes. The text is read only when the
    // name leaves a word (or the pattern) unmatched. Failed: the text could not be read
    // or the engine gave up (last error set).
    [[nodiscard]] Result Match(std::string_view name, TextSource& text);

private:
    // Whether word `i` occurs in `text`; false with m_failed set when the engine gave up.
    [[nodiscard]] bool HasWord(size_t i, std::string_view text);
    [[nodiscard]] bool HasPattern(std::string_view text);
    [[nodiscard]] bool Answer(RegexPattern::Outcome outcome);

    const LiveFilterQuery* m_query = nullptr;
    std::vector<RegexPattern> m_wordPatterns; // only when the words use the engine
    RegexPattern m_pattern;
    std::vector<uint8_t> m_pending; // per word: still to be found after the name
    bool m_failed = false;
};

// Whether `needle` occurs in `text`, folding a-z to A-Z on both sides (`needle` must be
// given folded already). A byte search: callers use it only where a byte match is a
// character match.
[[nodiscard]] bool ContainsFoldedAscii(std::string_view text, std::string_view foldedNeedle);
