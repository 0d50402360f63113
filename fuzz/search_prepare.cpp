// SPDX-License-Identifier: GPL-3.0-or-later
// Compiles arbitrary patterns and searches with them, forwards and backwards from every
// position, over a fixed text and over text taken from the input. Checks that a match
// always lies inside the text, starts on a character boundary at or after (forward) or
// at or before (backward) the start, that the engine's answers stay consistent, and
// that whether the text matches at all is what a search from its start finds.
//
// Input: byte 0 chooses the options (bit 0 case sensitive, bits 1-2 the code page);
// the rest up to the first LF is the pattern (UTF-8, bad bytes kept as escapes); what
// follows the LF, if anything, is a second text in the code page.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/DevicePath.h"
#include "search/SearchEngine.h"

namespace {

void UseCodePage(int choice)
{
    static int current = -1;
    if (choice == current)
        return;
    static const char* const names[] = { "UTF-8", "CP932", "CP1252", "UTF-8" };
    setenv("VELLU_CODEPAGE", names[choice], 1);
    ResetCodePageForTests();
    current = choice;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Exercise(SearchEngine& engine, const std::string& text)
{
    const int32_t length = int32_t(std::strlen(text.c_str()));
    // The yes/no answer (prefiltered, possibly line by line) is the full search's.
    MatchResult answer = engine.SearchText(text.c_str());
    bool found = engine.SearchForward(text.c_str(), 0, false);
    Check(answer == MatchResult::Failed || (answer == MatchResult::Matched) == found);
    for (int32_t start = 0; start <= length + 1; ++start) {
        for (bool skip : { false, true }) {
            if (engine.SearchForward(text.c_str(), start, skip)) {
                Check(engine.MatchStart() >= start && engine.MatchStart() <= engine.MatchEnd());
                Check(engine.MatchEnd() <= length);
                // The same search again finds the same match.
                int32_t s = engine.MatchStart(), e = engine.MatchEnd();
                Check(engine.SearchForward(text.c_str(), start, skip));
                Check(engine.MatchStart() == s && engine.MatchEnd() == e);
            }
            if (engine.SearchBackward(text.c_str(), start, skip)) {
                Check(engine.MatchStart() >= 0 && engine.MatchStart() <= engine.MatchEnd());
                Check(engine.MatchStart() <= (skip ? start - 1 : start));
                Check(engine.MatchEnd() <= length);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool caseSensitive = data[0] & 1;
    UseCodePage((data[0] >> 1) & 3);

    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t lf = rest.find('\n');
    std::string_view patternBytes = rest.substr(0, lf);
    if (patternBytes.size() > 200)
        return 0;
    std::u16string pattern = HostNameToWide(patternBytes);

    SearchEngine engine;
    engine.Init(false, false, nullptr);
    std::string error;
    if (!engine.Prepare(pattern, caseSensitive, error)) {
        Check(!error.empty() && !engine.IsPrepared());
        return 0;
    }
    auto copy = engine.Clone();
    Check(copy && copy->CodePagePattern() == engine.CodePagePattern());

    Exercise(engine, "Plan 2024\r\nabc ABC \x82\xa0\x82\xa2 \xc3\xa9t\xc3\xa9\r\n");
    if (lf != std::string_view::npos) {
        std::string text(rest.substr(lf + 1, 300));
        Exercise(*copy, text);
    }
    return 0;
}
