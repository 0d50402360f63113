// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/PatternAlternatives.h"

// Walks the pattern once, byte by byte, tracking group and class depth, and cuts it at each bar
// outside both. Any construct that might tie branches together, or that is read ambiguously,
// abandons the whole split, so a caller gets either every branch or nothing.
std::optional<std::vector<std::string>> SplitTopLevelAlternatives(std::string_view pattern)
{
    std::vector<std::string> branches;
    size_t branchStart = 0;
    int groupDepth = 0;
    int classDepth = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\\') {
            if (i + 1 >= pattern.size())
                return std::nullopt;
            char next = pattern[i + 1];
            // \1..\9 and \k<name> refer to groups, \g<name> calls one, \G anchors at the
            // search start: each may tie one branch to another.
            if ((next >= '1' && next <= '9') || next == 'k' || next == 'g' || next == 'G')
                return std::nullopt;
            // Steps over the escaped byte, inside a class too, so "\|" never cuts and "\]" never
            // closes.
            ++i;
            continue;
        }
        // Within a class, parentheses and bars are plain members: "[(|]" neither opens a group nor
        // cuts.
        if (classDepth > 0) {
            if (c == '[') {
                ++classDepth;
                if (i + 1 < pattern.size() && pattern[i + 1] == ']')
                    return std::nullopt;
            } else if (c == ']') {
                --classDepth;
            }
            continue;
        }
        switch (c) {
        case '[':
            classDepth = 1;
            if (i + 1 < pattern.size() && pattern[i + 1] == '^')
                ++i;
            // "[]" and "[^]" are read differently by different syntaxes: leave them whole.
            if (i + 1 < pattern.size() && pattern[i + 1] == ']')
                return std::nullopt;
            break;
        case '(':
            if (i + 1 < pattern.size() && pattern[i + 1] == '?')
                return std::nullopt;
            ++groupDepth;
            break;
        case ')':
            // Checked at once, since ")(" would end at depth zero and look balanced.
            if (--groupDepth < 0)
                return std::nullopt;
            break;
        case '|':
            if (groupDepth == 0) {
                // For "ab|(c|d)" the bar at 2 yields "ab"; the one at 5 has depth 1 and stays.
                branches.emplace_back(pattern.substr(branchStart, i - branchStart));
                branchStart = i + 1;
            }
            break;
        default:
            break;
        }
    }
    if (groupDepth != 0 || classDepth != 0 || branches.empty())
        return std::nullopt;
    // The tail after the last bar may be empty: "a|" gives "a" and "".
    branches.emplace_back(pattern.substr(branchStart));
    return branches;
}
