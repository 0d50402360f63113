// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keyboard and screen-reader order for a window's controls: Tab visits them in reading
// order (rows from the top, each row from the left), and a field without a name of its
// own takes the text of the label before it (which also becomes the label's buddy, so
// the label's mnemonic reaches the field).
#include <QList>

class QAction;
class QMenu;
class QString;
class QWidget;

// Gives every entry of `menu` that has no mnemonic the first letter of its text that no
// other entry uses; the texts themselves (the message table's) stay as they are.
void AddMissingMnemonics(QMenu& menu);
// An entry's text without the mnemonic AddMissingMnemonics gave it: the message's text.
[[nodiscard]] QString MessageTextOf(const QAction& action);
// Gives a menu item a message text "Label\tKey": the label becomes its text (what a screen
// reader says) and the key its shortcut (shown beside it and exposed as its key binding).
// The shortcut only acts inside the open menu: the accelerator tables own the keys.
void SetMenuItemText(QAction& action, const QString& messageText);

// The controls Tab can reach in `window`, in reading order.
[[nodiscard]] QList<QWidget*> ReadingOrder(QWidget& window);
// Applies the order and the names now (the controls must have their final geometry).
void ApplyReadingOrder(QWidget& window);
// Applies them each time `window` is shown, after its layout has settled, and whenever
// ScheduleReadingOrder asks again (a page of a sheet shown for the first time).
void InstallReadingOrder(QWidget& window);
void ScheduleReadingOrder(QWidget& window);
