// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Filter settings" sheet: the Source page (dialog 138, the generator's folder) and
// the Filter page (dialog 139, the filters between generator and store, reordered,
// deleted, added with the four filter dialogs and edited in place). Opens on Filter.
class PasswordManager;
struct VFolderDef;
class QWidget;

inline constexpr int kSourcePageId = 138;
inline constexpr int kFilterPageId = 139;

// Edits the definition's pipeline in place; true after OK. After Cancel the pipeline is
// whole but may hold the sheet's changes: callers pass a copy and discard it. A find
// filter added here reads encrypted notes with `passwords` (may be null).
[[nodiscard]] bool ShowFilterSettings(VFolderDef& row, QWidget* owner, PasswordManager* passwords);
