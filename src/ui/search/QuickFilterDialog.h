// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Quick filter" sheet with its one page (dialog 130): the target folder, the pattern
// with the shared search history (the empty pattern allowed) and the three options.
#include <string>

class QWidget;

struct QuickFilterData
{
    std::u16string folder; // given: the target folder below the root, "" for the root
    std::u16string pattern; // set on OK
    bool caseSensitive = false;
    bool includeEncrypted = false;
    bool fileNameMode = false;
};

inline constexpr int kQuickFilterPageId = 130;

// True when the sheet was closed with OK (the data filled, a non-empty pattern stored
// first in the history).
[[nodiscard]] bool ShowQuickFilterDialog(QuickFilterData& data, QWidget* owner);
