// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The virtual folder dialog (dialog 132): the definitions as rows (saved ones first,
// image 8; unsaved ones after the boundary, image 6), reordered, renamed, created,
// deleted, marked saved or unsaved and edited in the "Filter settings" sheet, all on
// copies that reach the manager only with OK.
class QWidget;
class PasswordManager;
class VFManager;

inline constexpr int kVirtualFolderDialogId = 132;

// Modal; on OK the rows go to VFManager::Save in list order (a failed save is not
// reported), on Cancel nothing changes.
void ShowVirtualFolderDialog(QWidget* owner, VFManager& manager, PasswordManager* passwords);
