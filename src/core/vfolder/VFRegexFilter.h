// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The find filter (element `grep`): passes the notes its SearchEngine matches (or,
// inverted, those it does not). A note whose text cannot be read makes the run fail.
// With include-encrypted off an encrypted note counts as not matched, so an inverted
// filter passes it. The include-encrypted flag lives only in the engine.
//
// Notes are read and tested ahead of the walk on a pool of readers (ParallelNoteScanner)
// and passed on strictly in the order they arrived, as they are answered, so the run's
// results and their order are those of testing one note after the other.
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "search/ParallelNoteScanner.h"
#include "search/SearchEngine.h"
#include "vfolder/FilterValues.h"
#include "vfolder/VFStream.h"

class PasswordManager;

class VFRegexFilter : public VFStream
{
public:
    // Prepares the engine; null when the pattern does not compile (`errorText` gets the
    // engine's text) or memory runs out, with the last error set.
    [[nodiscard]] static std::unique_ptr<VFRegexFilter> Create(std::u16string_view pattern,
        bool caseSensitive, bool includeEncrypted, bool fileNameMode, bool invert,
        PasswordManager* passwordManager, std::string* errorText = nullptr);

    ~VFRegexFilter() override;
    [[nodiscard]] bool Prepare() override;
    [[nodiscard]] bool Accept(std::unique_ptr<VFNote> note) override;
    // Passes on the answers still outstanding, then flushes the successor.
    [[nodiscard]] bool Flush() override;
    // Its readers fetch each note's size and times with its text (not in file-name mode).
    [[nodiscard]] bool FillsNoteDetails() const override;
    [[nodiscard]] std::unique_ptr<VFStream> Clone(VFStore*& store) const override;
    [[nodiscard]] bool WriteOpenTag(std::u16string& out) const override;
    [[nodiscard]] bool WriteCloseTag(std::u16string& out) const override;
    // "Find" (94) and the pattern.
    [[nodiscard]] std::optional<std::u16string> GetFilterType() const override;
    [[nodiscard]] bool GetCondition(std::u16string& condition) const override;
    // Takes edited values: a new engine is prepared from them. False when the pattern
    // does not compile (the engine's own notices are posted); the filter is left as it
    // was, and the front end says "Generate pattern failed" (110).
    [[nodiscard]] bool SetValues(const FindFilterValues& values);

    [[nodiscard]] const std::u16string& GetPattern() const { return m_pattern; }
    [[nodiscard]] bool IsCaseSensitive() const { return m_caseSensitive; }
    [[nodiscard]] bool IsFileNameMode() const { return m_fileNameMode; }
    [[nodiscard]] bool IsNot() const { return m_not; }
    [[nodiscard]] bool IsIncludeEncrypted() const { return m_engine->IsIncludeEncrypted(); }
    [[nodiscard]] const SearchEngine& GetEngine() const { return *m_engine; }

private:
    VFRegexFilter(std::unique_ptr<SearchEngine> engine, std::u16string_view pattern,
        bool caseSensitive, bool fileNameMode, bool invert, PasswordManager* passwordManager);
    // Takes the oldest answer and passes its note on when it is wanted.
    [[nodiscard]] bool DeliverNext();
    // `patternFailed`: a Failed result came from the pattern, which stops the run; any
    // other failure means the note could not be read, and it is left out on its own.
    [[nodiscard]] bool Pass(std::unique_ptr<VFNote> note, MatchResult result, bool patternFailed);
    void DropPending();

    std::unique_ptr<SearchEngine> m_engine;
    std::u16string m_pattern;
    bool m_caseSensitive = false;
    bool m_fileNameMode = false;
    bool m_not = false;
    PasswordManager* m_passwordManager = nullptr; // borrowed
    // Notes submitted and not yet answered, oldest first; the scanner (destroyed first)
    // points into them.
    std::deque<std::unique_ptr<VFNote>> m_pending;
    ParallelNoteScanner m_scanner;
    bool m_scanning = false;
};
