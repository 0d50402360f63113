// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/FocusRing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>

namespace {

// The style's focus frame, painted as a ring of the highlight colour in its margin.
class Ring : public QFocusFrame
{
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The margins come from the style, so they must be asked with this widget's own state.
        // They give the thickness of the four bars below, and only the bars are filled, which
        // leaves the control visible inside.
        QStyleOption option;
        option.initFrom(this);
        int h = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this);
        int v = style()->pixelMetric(QStyle::PM_FocusFrameVMargin, &option, this);
        QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
        QPainter painter(this);
        QRect all = rect();
        painter.fillRect(QRect(all.left(), all.top(), all.width(), v), colour);
        // bottom() is the last row inside the rectangle, hence the + 1: with a height of 20 and v
        // = 2 the bar covers rows 18 and 19.
        painter.fillRect(QRect(all.left(), all.bottom() - v + 1, all.width(), v), colour);
        painter.fillRect(QRect(all.left(), all.top(), h, all.height()), colour);
        painter.fillRect(QRect(all.right() - h + 1, all.top(), h, all.height()), colour);
    }
};

// A child of the window it watches, so it never outlives m_window. It moves one ring from control
// to control instead of making one for each.
class Tracker : public QObject
{
public:
    explicit Tracker(QWidget& window)
        : QObject(&window)
        , m_window(window)
    {
        connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { Follow(now); });
        // The signal reports changes only, so a control that already holds the focus is picked up
        // here.
        Follow(QApplication::focusWidget());
    }

private:
    void Follow(QWidget* now)
    {
        // focusChanged covers the whole application, so focus in another window must be sorted out
        // here; it takes the ring away like a lost focus does.
        if (now && now->window() == &m_window && TakesFocusRing(*now)) {
            if (!m_ring)
                m_ring = new Ring(&m_window);
            m_ring->setWidget(now);
            m_ring->show();
        } else if (m_ring) {
            // A focus frame without a widget hides itself; the ring is kept for the next control.
            m_ring->setWidget(nullptr);
        }
    }

    QWidget& m_window;
    // The frame reparents itself to follow its control and can be deleted along with that parent.
    // The pointer then reads null and Follow makes a new ring.
    QPointer<Ring> m_ring;
};

} // namespace

bool TakesFocusRing(const QWidget& control)
{
    if (qobject_cast<const QPushButton*>(&control)
        || qobject_cast<const QAbstractItemView*>(&control))
        return true;
    if (auto* text = qobject_cast<const QTextEdit*>(&control))
        return text->isReadOnly();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(&control))
        return text->isReadOnly();
    return false;
}

void ShowKeyboardFocus(QWidget& window)
{
    new Tracker(window);
}
