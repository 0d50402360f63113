// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "settings/Property.h"

// Fits a stored window rectangle to the screens present. FrameRectOf converts the stored edges to
// a QRect, AvailableScreenAreas lists the usable areas with the primary first, and ClampToScreens
// relies on that order for its fallback.
std::optional<QRect> ClampToScreens(QRect stored, const QList<QRect>& screens)
{
    if (stored.width() <= 0 || stored.height() <= 0 || screens.isEmpty())
        return std::nullopt;
    QRect target = screens.front();
    qint64 best = 0;
    for (const QRect& screen : screens) {
        QRect common = screen.intersected(stored);
        qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        // Strictly greater, so a tie keeps the earlier screen and no overlap at all keeps the
        // primary one.
        if (area > best) {
            best = area;
            target = screen;
        }
    }
    int width = std::min(stored.width(), target.width());
    int height = std::min(stored.height(), target.height());
    // The size is cut down first, so the upper bound cannot fall below the lower one, as
    // std::clamp requires. On a 1920 wide screen at 0, a window 800 wide stored at x = 1800 moves
    // to 1120.
    int x = std::clamp(stored.left(), target.left(), target.left() + target.width() - width);
    int y = std::clamp(stored.top(), target.top(), target.top() + target.height() - height);
    return QRect(x, y, width, height);
}

QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    }
    return areas;
}

QRect FrameRectOf(const WinSize& size)
{
    // This QRect constructor takes an inclusive bottom right corner: edges 100 and 900 become 100
    // to 899, a width of 800.
    return QRect(QPoint(size.left, size.top), QPoint(size.right - 1, size.bottom - 1));
}
