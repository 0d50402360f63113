// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keyboard focus that can be seen in every dialog: styles draw a focused push button like
// the default button (so OK looks the same with and without the focus), and draw nothing
// around a read-only text or a list or tree whose focus has no current row to mark. For
// those kinds a ring in the palette's highlight colour is drawn around the control while
// it holds the focus; other controls keep the style's own focus drawing.
class QWidget;

// Follows the keyboard focus inside `window` for as long as the window lives.
void ShowKeyboardFocus(QWidget& window);
// Whether a control of this kind gets the ring.
[[nodiscard]] bool TakesFocusRing(const QWidget& control);
