// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two key tables: 120 while the tree pane is active, 121 at any other time (also
// before any pane was activated). A key matches an entry only with exactly the entry's
// Ctrl and Shift state (and no Alt).
#include <Qt>

#include <optional>

#include "ui/common/CommandIds.h"
#include "ui/panes/Pane.h"

inline constexpr int kTreeAccelerators = 120;
inline constexpr int kDetailAccelerators = 121;

[[nodiscard]] std::optional<CommandId> TranslateAccelerator(
    int table, int key, Qt::KeyboardModifiers modifiers);
// The table in force for the active pane.
[[nodiscard]] inline int AcceleratorTableFor(Pane activePane)
{
    return activePane == kTreePane ? kTreeAccelerators : kDetailAccelerators;
}
