// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find in the open note, without the editor: the editor's UTF-16 text is searched in its
// code-page form and the match is mapped back to editor characters. A repeated find
// starts one byte after (forwards) or before (backwards) the caret, so Find Next walks
// from match to match; a restart searches from the top.
#include <cstddef>
#include <string_view>

class SearchEngine;

struct TextMatch
{
    size_t start = 0; // in UTF-16 characters
    size_t length = 0; // in UTF-16 characters
};

enum class FindInTextResult { Found, NotFound, Failed };

// `caret` is the start of the editor's selection, in characters. Failed when the text
// cannot be converted (ERROR_NOT_ENOUGH_MEMORY) or the engine gave up (last error set).
// The code-page copy of the text is wiped before release.
[[nodiscard]] FindInTextResult FindInText(SearchEngine& engine, std::u16string_view text,
    size_t caret, bool restart, bool forward, TextMatch& match);
