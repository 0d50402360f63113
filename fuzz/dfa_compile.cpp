// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary patterns into the byte automaton and checks what its user relies on:
// every state and set it names exists, and no byte set takes a line feed except the
// step into the bail state; a pattern the engine compiles answers "does this text
// match" through the automaton as the engine's own search of the whole text does, over
// fixed texts and the input's, with a cache small enough to be emptied on the way.
//
// Input: byte 0 chooses the options (bit 0 ignore case, bit 1 a single-byte code page);
// the rest up to the first LF is the pattern (bytes of that code page); what follows the
// LF, if anything, is a text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "search/DfaCompiler.h"
#include "search/LazyDfa.h"
#include "search/RegexPattern.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void UseCodePage(bool singleByte)
{
    static int current = -1;
    if (int(singleByte) == current)
        return;
    setenv("VELLU_CODEPAGE", singleByte ? "CP1252" : "UTF-8", 1);
    ResetCodePageForTests();
    current = int(singleByte);
}

CharLengths Lengths(bool singleByte)
{
    CharLengths lengths {};
    for (unsigned b = 0; b < 256; ++b) {
        lengths[b] = 1;
        if (singleByte)
            continue;
        if (b >= 0xC0 && b < 0xE0)
            lengths[b] = 2;
        else if (b >= 0xE0 && b < 0xF0)
            lengths[b] = 3;
        else if (b >= 0xF0 && b < 0xF8)
            lengths[b] = 4;
    }
    return lengths;
}

void CheckShape(const ByteNfa& nfa)
{
    Check(nfa.start < nfa.states.size());
    for (const ByteNfa::State& state : nfa.states) {
        Check(state.out < nfa.states.size());
        if (state.kind == ByteNfa::Kind::Split)
            Check(state.out1 < nfa.states.size());
        if (state.kind != ByteNfa::Kind::Bytes)
            continue;
        Check(state.set < nfa.sets.size());
        if (nfa.sets[state.set].test('\n'))
            Check(nfa.states[state.out].kind == ByteNfa::Kind::Bail);
    }
}

void Agree(RegexPattern& regex, std::string_view text)
{
    size_t start = 0, end = 0;
    RegexPattern::Outcome whole = regex.SearchForward(text.data(), text.size(), 0, start, end);
    RegexPattern::Outcome contains = regex.Contains(text.data(), text.size());
    Check(contains == whole || whole == RegexPattern::Outcome::Failed
        || contains == RegexPattern::Outcome::Failed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool ignoreCase = data[0] & 1;
    const bool singleByte = data[0] & 2;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t lf = rest.find('\n');
    std::string_view pattern = rest.substr(0, lf);
    if (pattern.size() > 200)
        return 0;
    std::string_view text = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (text.size() > 4000)
        text = text.substr(0, 4000);

    std::optional<ByteNfa> nfa = CompileByteNfa(pattern, ignoreCase, Lengths(singleByte), 5000);
    if (nfa)
        CheckShape(*nfa);

    // A tiny cache that is emptied again and again, and never given up.
    LazyDfaLimits limits;
    limits.cacheBytes = 256;
    limits.bytesPerState = 0;
    LazyDfa dfa;
    if (dfa.Init(pattern, ignoreCase, Lengths(singleByte), limits)) {
        size_t at = 0;
        for (size_t from = 0; from <= text.size();) {
            size_t end = text.find('\n', from);
            end = end == std::string_view::npos ? text.size() : end;
            LazyDfa::Scan scan = dfa.Find(text.data(), end, from, at);
            Check(scan != LazyDfa::Scan::Candidate || (at >= from && at <= end));
            Check(dfa.CachedStates() <= dfa.CacheLimit());
            from = end + 1;
        }
    }

    UseCodePage(singleByte);
    RegexPattern regex;
    std::string error;
    if (!regex.Compile(pattern, ignoreCase, error))
        return 0;
    for (std::string_view fixed : { std::string_view("Plan 2024-01-02\r\n\nabc ABC 1.2.3\n"),
             std::string_view("caf\xc3\xa9\n\xc3\n#include <a/b.h>\nstruct x_y {\n"),
             std::string_view("") })
        Agree(regex, fixed);
    Agree(regex, text);
    return 0;
}
