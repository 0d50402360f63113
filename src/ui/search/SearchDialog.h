// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search dialog of the Find command (dialog 126): the pattern with the shared search
// history, case sensitivity and, in tree mode only, encrypted notes, file-name mode and
// the direction. Nothing is remembered between uses but the history.
#include <string>

class QWidget;

struct SearchDialogData
{
    std::u16string pattern; // set on OK
    bool caseSensitive = false;
    bool includeEncrypted = false;
    bool fileNameMode = false;
    bool directionUp = false;
    bool treeMode = false; // given: the tree pane is active
};

inline constexpr int kSearchDialogId = 126;

// IDOK (the data's pattern and flags set, the pattern stored first in the history) or
// IDCANCEL (nothing stored). OK with an empty pattern keeps the dialog open.
int ShowSearchDialog(SearchDialogData& data, QWidget* owner, bool treeMode);
