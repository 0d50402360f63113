// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame's search commands: Find (40051), Find Next / Prev (40052 towards the end,
// 40053 towards the start), the tree search behind them, and the quick filter (40058).
// They act on the frame's search state: the current engine (held by the memo manager),
// the restart-search and search-started-in-tree flags and the selection-moved flag.
#include <string>

class SearchHost;

// Opens the search dialog (tree mode when `treeMode`), makes a new engine current when
// its pattern compiles (else the engine's own text, warning icon, the old engine kept)
// and searches: the tree from the selected note itself, or the note from the top.
void RunFind(SearchHost& host, bool treeMode);
// Repeats the search in `forward` direction; without an engine it is Find. From the
// note it goes on into the tree when the last Find was started there.
void RunFindAgain(SearchHost& host, bool forward);
// The tree search from the selected item behind the progress dialog, then acting on
// the result (open the found note and select its first match, or the message). Does
// nothing when the selected item has no URI or no physical path.
void SearchTree(SearchHost& host, bool forward, bool skipFirst);
// The quick filter: the sheet for the selected folder, then a new grep virtual folder
// shown under "Search result" ("Create virtual folder failed." when it cannot be shown).
void RunQuickFilter(SearchHost& host);
// The folder the quick filter works on: the selected folder, the folder of the selected
// note, the root ("") when nothing (or no note-store item) is selected; each part
// followed by a backslash.
[[nodiscard]] std::u16string QuickFilterFolder(SearchHost& host);
