// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a regular expression (Ruby syntax, as the engine reads it) tells for certain
// about its matches without running it: the literals they must contain, and whether one
// can span lines. Anything not read with certainty gives the answer that promises
// nothing. Bytes are the system code page's; `asciiSafe`: every byte below 0x80 is a
// whole character (UTF-8, single-byte code pages).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The longest literal that every match of `branch` (a pattern without top-level
// alternation) contains; empty when none can be told for certain.
[[nodiscard]] std::string RequiredLiteral(std::string_view branch, bool asciiSafe);

// A set of literals one of which every match of `pattern` contains: one per branch of an
// alternation, at the top level or in a group every match passes through ("Debian" and
// "Ubuntu" for "(Debian|Ubuntu) [0-9]+"); the set whose shortest literal is longest.
// Nothing when some branch gives none, or the pattern is read uncertainly.
[[nodiscard]] std::optional<std::vector<std::string>> RequiredLiteralSet(
    std::string_view pattern, bool asciiSafe);

// False only when no match of `pattern` (Ruby syntax, without options that let "."
// take a line feed) can contain a line feed, nor look at the end of the whole text (\z,
// \Z) or at where a search starts (\G): such a pattern matches a text where it matches
// one of its lines, the text cut at that line's end. True whenever that is not certain.
[[nodiscard]] bool MayMatchLineFeed(std::string_view pattern);
