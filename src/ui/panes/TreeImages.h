// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree's ten pictures (image indices of TreeViewItem.h), drawn from the program's
// SVG resources so that they stay crisp at any scale.
#include <QIcon>

[[nodiscard]] const QIcon& TreeImage(int index);
// The same picture as it shows on `background`: a dark base gets the set turned light
// (IconFor), as the tool bar's pictures are.
[[nodiscard]] const QIcon& TreeImage(int index, const QColor& background);
// Command-bar and program pictures by resource name ("new", "save", ... , "vellu").
[[nodiscard]] QIcon ResourceIcon(const QString& name);
