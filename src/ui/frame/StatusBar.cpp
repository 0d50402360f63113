// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/StatusBar.h"

#include <QFrame>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

#include "messages/MessageIds.h"
#include "ui/common/QtText.h"

// A bar of four labels, placed by hand instead of by a layout. A resize leads to PlaceParts, which
// turns the right edges from PartEdges into label geometry. Since the edges are multiples of the
// bar's height, sizeHint picks a height that also makes the indicators wide enough for their
// words.
StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("108"));
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("108.%1").arg(i));
        label->setFrameShape(i == 0 ? QFrame::NoFrame : QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // A fixed indent replaces the one QLabel would derive from the font, so sizeHint can add
        // it up exactly.
        label->setIndent(1);
        label->setMargin(0);
        m_parts[size_t(i)] = label;
    }
}

QSize StatusBar::sizeHint() const
{
    // Each indicator is two heights wide: tall enough that its widest word fits whole
    // (with the frame and the indent), whatever the font and the message file say.
    int widest = 0;
    for (unsigned id : { kMsgView, kMsgNew, kMsgUpdate })
        widest = std::max(widest, fontMetrics().horizontalAdvance(MessageText(id)));
    const QLabel* indicator = m_parts[1];
    // With a widest word of 50, an indent of 1 and a frame width of 1, this is 50 + 1 + 2 + 2 =
    // 55. Half of it rounded up gives a height of 28, hence indicators 56 wide.
    int needed = widest + indicator->indent() + 2 * indicator->frameWidth() + 2;
    return QSize(200, std::max(fontMetrics().height() + 8, (needed + 1) / 2));
}

void StatusBar::SetPartText(int part, const QString& text)
{
    // An index outside 0 to 3 is ignored here, and reads as an empty string in PartText.
    if (part >= 0 && part < 4)
        m_parts[size_t(part)]->setText(text);
}

QString StatusBar::PartText(int part) const
{
    return part >= 0 && part < 4 ? m_parts[size_t(part)]->text() : QString();
}

std::array<int, 4> StatusBar::PartEdges() const
{
    int w = width();
    int h = height();
    // For a bar 400 wide and 20 high the edges are 260, 300, 340 and 380; the last 20 pixels stay
    // free. In a narrow bar the first edges can be negative.
    return { w - 7 * h, w - 5 * h, w - 3 * h, w - h };
}

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceParts();
}

void StatusBar::PlaceParts()
{
    std::array<int, 4> edges = PartEdges();
    int left = 0;
    for (size_t i = 0; i < 4; ++i) {
        // Keeps widths from going negative in a narrow bar. At 100 by 20 the edges are -40, 0, 40
        // and 80, so parts 0 and 1 get no width and parts 2 and 3 get 40 each.
        int right = std::max(left, edges[i]);
        m_parts[i]->setGeometry(left, 0, right - left, height());
        left = right;
    }
}
