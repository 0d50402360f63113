// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/MultiLiteralScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The scanner's answer against the plain definition: the leftmost start of any literal.
size_t LeftmostOf(
    const std::vector<std::string>& literals, std::string text, size_t from, bool ignoreCase)
{
    // Only the text is folded, so literals must be given in lower case when ignoreCase is set. The
    // folding is ASCII only, 'A' (65) becoming 'a' (97); the bytes of "\xc3\x89" stay as they are
    // and do not match "\xc3\xa9".
    if (ignoreCase)
        for (char& c : text)
            c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    size_t best = MultiLiteralScanner::kNotFound;
    for (const std::string& literal : literals) {
        size_t at = text.find(literal, from);
        // Relies on kNotFound being larger than any position in the text.
        if (at != std::string::npos && at < best)
            best = at;
    }
    return best;
}

TEST(MultiLiteralScannerTest, FindsTheLeftmostLiteralFromEveryStart)
{
    struct Row
    {
        std::vector<std::string> literals;
        bool ignoreCase;
    };
    // In "abcd" the literal "bc" ends first but "abcd" starts first, so the answer has to be 0,
    // not 1.
    std::vector<Row> rows
        = { { { "abcd", "bc" }, false }, { { "abcd", "bc" }, true }, { { "x" }, false },
              { { "q", "zz" }, true }, { { "harbor" }, true }, { { "harbor" }, false },
              { { "aab", "aba", "baa" }, false }, { { "\xc3\xa9t\xc3\xa9", "ab" }, true } };
    // More pairs than are compared at once: the scan goes byte by byte.
    Row many { {}, true };
    for (char c = 'a'; c <= 'l'; ++c)
        many.literals.push_back(std::string(1, c) + "z" + c);
    rows.push_back(many);
    const std::string alphabet = "abcdzqxhrAZBCQ\xc3\xa9\xc3\x89\n";
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    uint32_t seed = 7;
    for (const Row& row : rows) {
        MultiLiteralScanner scanner;
        scanner.Init(row.literals, row.ignoreCase);
        for (int round = 0; round < 300; ++round) {
            std::string text;
            // Lengths run from 0 to 69, the empty text included.
            size_t length = size_t(round % 70);
            for (size_t i = 0; i < length; ++i) {
                seed = seed * 1103515245u + 12345u;
                text += alphabet[(seed >> 16) % alphabet.size()];
            }
            // Random bytes seldom form a long literal, so one is planted in the middle, reversed
            // in even rounds as a near miss. The text may grow: in round 9, "harbor" replaces 4 of
            // 9 bytes and leaves 11.
            if (round % 3 == 0 && length > 8) {
                const std::string& literal = row.literals[size_t(round) % row.literals.size()];
                text.replace(length / 2, std::min(literal.size(), length / 2),
                    round % 2 ? literal : std::string(literal.rbegin(), literal.rend()));
            }
            // The end of the text is a valid start too, and finds nothing.
            for (size_t from = 0; from <= text.size(); ++from)
                ASSERT_EQ(scanner.Find(text.data(), text.size(), from),
                    LeftmostOf(row.literals, text, from, row.ignoreCase))
                    << row.literals[0] << " in \"" << text << "\" from " << from;
        }
    }
}

} // namespace
