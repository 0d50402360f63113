// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a note matches a pattern "A|B|C" anywhere is whether one of A, B, C matches
// anywhere. The engine searches a top-level alternation position by position, trying
// every branch at every byte, which is several times slower than searching for each
// branch on its own with its literal-prefix optimisations. This splits a pattern into
// its top-level branches when that is exactly equivalent for a yes/no answer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The top-level branches of `pattern`, or nothing when splitting could change the
// answer or gains nothing: a single branch; groups with "(?" (inline options, look-around,
// named groups, comments), back-references and subexpression calls, which tie branches
// together; an empty or unterminated character class, or an unbalanced group. Only for
// encodings in which every byte below 0x80 is a whole character (UTF-8, single-byte code
// pages): a Shift_JIS trail byte may look like "|" or "\".
[[nodiscard]] std::optional<std::vector<std::string>> SplitTopLevelAlternatives(
    std::string_view pattern);
