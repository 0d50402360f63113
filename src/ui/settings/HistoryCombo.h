// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The combo-box side of the stored histories ("TopDirHistory", "SearchHistory"): adding
// strings as the platform's combo box does (a sorted one keeps its entries in
// case-insensitive order), its exact search ignoring case, and loading and saving a
// history through it.
#include <QString>

#include <cstddef>
#include <string_view>

class QComboBox;

// Marks a combo box as sorted: AddComboString then inserts in order.
void SetComboSorted(QComboBox& combo, bool sorted);
[[nodiscard]] bool IsComboSorted(const QComboBox& combo);
// Appends (unsorted) or inserts before the first entry that compares greater ignoring
// case (sorted); the index of the new entry.
int AddComboString(QComboBox& combo, const QString& text);
// The first entry equal to `text` ignoring case, or -1.
[[nodiscard]] int FindComboStringExact(const QComboBox& combo, const QString& text);

// Adds the stored strings in stored order, then selects entry 0 (an empty history
// leaves the edit field empty).
void LoadHistory(QComboBox& combo, std::u16string_view valueName);
// Writes `entry` first, then the combo box's first `maximum` entries in the combo box's
// order without the one equal to `entry`. An empty entry writes nothing (true).
[[nodiscard]] bool SaveHistory(const QComboBox& combo, std::u16string_view valueName,
    std::u16string_view entry, size_t maximum);
