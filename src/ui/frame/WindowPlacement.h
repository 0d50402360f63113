// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's stored rectangle brought back onto the screens that exist now: a
// window closed on a screen that is gone, or larger than the screen it lands on, opens
// whole on a screen that is there.
#include <QList>
#include <QRect>

#include <optional>

struct WinSize;

// The rectangle a stored window rectangle becomes on screens with the given available
// areas (the first is the primary one): moved onto the screen it overlaps most (else the
// primary one), shrunk to fit it. Nothing for a rectangle without area or no screens.
[[nodiscard]] std::optional<QRect> ClampToScreens(QRect stored, const QList<QRect>& screens);

// The available areas of the screens present, the primary one first.
[[nodiscard]] QList<QRect> AvailableScreenAreas();

// The frame rectangle of a "WinSize2" value (right and bottom are exclusive edges).
[[nodiscard]] QRect FrameRectOf(const WinSize& size);
