// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marks every match of a search engine in the detail pane's editor (a background
// colour, not a selection), as the live filter does for its words in the note it
// opened. The marks follow later edits and vanish when another note is loaded.
class MemoDetailsView;
class SearchEngine;

// At most kMaxMarks matches are marked, from the top of the note.
inline constexpr int kMaxMatchMarks = 5000;
void HighlightMatches(MemoDetailsView& view, SearchEngine& engine);
