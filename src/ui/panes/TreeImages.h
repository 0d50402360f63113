#pragma once
// The tree's ten pictures (image indices of TreeViewItem.h), drawn from the program's
// SVG resources so that they stay crisp at any scale.
#include <QIcon>

[[nodiscard]] const QIcon& TreeImage(int index);
// Command-bar and program pictures by resource name ("new", "save", ... , "vellu").
[[nodiscard]] QIcon ResourceIcon(const QString& name);
