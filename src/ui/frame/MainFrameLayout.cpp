// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's layout: the bands, the status bar and the two panes (side by side with the
// 5-pixel splitter, or one at a time), the splitter's dragging, and which pane is active.
#include "ui/frame/MainFrame.h"

#include <QMouseEvent>
#include <QThread>

#include "settings/Property.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/MemoManager.h"
#include "ui/frame/StatusBar.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoSelectView.h"

// ---- layout ----

QRect MainFrame::PaneArea() const
{
    // The bars may not exist yet when the first sizes are asked for; they then count as 0 high.
    int bands = m_bars ? m_bars->BandsHeight() : 0;
    bool statusShown = m_bars && !m_settings.hideStatusBar;
    int status = statusShown ? m_bars->StatusHeight() : 0;
    // A window 600 high with bands of 50 and a status bar of 20 leaves 530 for the panes. One
    // lower than its bars gives 0, not a negative height.
    return QRect(0, bands, width(), std::max(0, height() - bands - status));
}

void MainFrame::PlaceBarsAndStatus()
{
    if (!m_bars || !m_bars->Bands())
        return;
    int bands = m_bars->BandsHeight();
    m_bars->PlaceBands(QRect(0, 0, width(), bands));
    bool show = !m_settings.hideStatusBar;
    m_bars->ShowStatusBar(show);
    int status = m_bars->StatusHeight();
    m_bars->Status()->setGeometry(0, height() - status, width(), status);
}

// Picks the arrangement from the two-pane setting and then the active pane. With one pane at a
// time and none active it leaves everything as it is, so m_activePane must be set before the call.
void MainFrame::Layout()
{
    PaneLayout kind;
    if (TwoPaneMode())
        kind = kLayoutTwoPanes;
    else if (m_activePane == kTreePane)
        kind = kLayoutTreeOnly;
    else if (m_activePane == kDetailPane)
        kind = kLayoutDetailOnly;
    else
        return;
    if (!m_treeView || !m_detailView)
        return;
    PlaceBarsAndStatus();
    QRect area = PaneArea();
    int x0 = area.left();
    int y0 = area.top();
    // QRect::right() is left + width - 1, so adding 1 gives the full width, the area starting at
    // 0.
    int w = area.right() + 1;
    int h = area.height();
    switch (kind) {
    case kLayoutTwoPanes:
        m_treeView->setGeometry(x0, y0, m_treeWidth, h);
        // In a window 800 wide with m_treeWidth 200 and the 5-pixel splitter, the detail view
        // starts at 205 and is 595 wide.
        m_detailView->Move(m_treeWidth + kSplitterWidth, y0, w - m_treeWidth - kSplitterWidth, h);
        m_treeView->show();
        m_detailView->Show(true);
        setCursor(Qt::SplitHCursor);
        break;
    case kLayoutTreeOnly:
        m_treeView->setGeometry(x0, y0, w, h);
        m_detailView->Move(x0, y0, w, h);
        m_detailView->Show(false);
        m_treeView->show();
        unsetCursor();
        break;
    default:
        m_treeView->setGeometry(x0, y0, w, h);
        m_detailView->Move(x0, y0, w, h);
        m_detailView->Show(true);
        m_treeView->hide();
        unsetCursor();
        break;
    }
    m_layoutKind = kind;
}

void MainFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Layout may return before it reaches the bars, when no pane is active or the panes are not
    // there yet, so the bars are placed here on their own.
    PlaceBarsAndStatus();
    Layout();
}

// The gap between the panes is the frame's own surface, so a press on the splitter arrives here
// and not in a pane.
void MainFrame::mousePressEvent(QMouseEvent* event)
{
    if (!TwoPaneMode() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // Without the grab the moves would go to whichever pane the pointer crosses, and the drag
    // would stall. The release handler gives it back.
    grabMouse();
}

void MainFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (!TwoPaneMode() || !(m_dragging || (event->buttons() & Qt::LeftButton))) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    QPoint p = event->position().toPoint();
    // While the pointer is above or below the window the splitter stays where it was.
    if (p.y() >= 0 && p.y() <= height()) {
        // Past the left edge the splitter stops at 0 instead of wrapping round.
        m_treeWidth = std::clamp(p.x(), 0, width());
        Layout();
    }
}

void MainFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (!TwoPaneMode() || !(m_dragging || event->button() == Qt::LeftButton)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    releaseMouse();
    int x = event->position().toPoint().x();
    // A drag may run to the very edge, but letting go pulls the splitter back so that both panes
    // can still be reached: in a window 800 wide, 5 becomes 20 and 795 becomes 780.
    if (x < 20)
        x = 20;
    if (x > width() - 20)
        x = width() - 20;
    m_treeWidth = x;
    Layout();
}

void MainFrame::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The frame keeps no focus for itself but passes it to the active pane, once construction is
    // over.
    if (m_created)
        FocusActivePane(kNoPane);
}

void MainFrame::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Back in the window: a note another program changed meanwhile is dealt with now.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !m_created)
        return;
    if (m_treeView)
        m_treeView->OnWindowActivated();
    if (m_memoManager && !m_memoManager->FollowDisk(true))
        ShowSaveFailed(true);
}

// ---- panes ----

void MainFrame::ActivatePane(Pane pane)
{
    if (pane != m_activePane) {
        // Set before Layout, which reads it to decide what to show.
        m_activePane = pane;
        Layout();
    }
    // kNoPane keeps the pane just set. The focus is given even when the pane did not change, as it
    // may have been elsewhere.
    FocusActivePane(kNoPane);
}

void MainFrame::FocusActivePane(Pane pane)
{
    // This changes the active pane without a new layout; a caller that needs the pane shown as
    // well goes through ActivatePane.
    if (pane != kNoPane)
        m_activePane = pane;
    if (!m_bars || !m_treeView || !m_detailView)
        return;
    if (m_activePane == kTreePane) {
        m_bars->EnablePaneCommands(true);
        m_treeView->setFocus(Qt::OtherFocusReason);
    } else if (m_activePane == kDetailPane) {
        m_bars->EnablePaneCommands(false);
        m_detailView->SetFocus();
    }
}

void MainFrame::PostSwitchView(Pane pane)
{
    // Queued, so the switch runs only after the current event handler has returned, and a view is
    // not hidden in the middle of its own event. Having the frame as context drops the call if the
    // frame is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, pane] {
            if (pane != kNoPane)
                ActivatePane(pane);
        },
        Qt::QueuedConnection);
}

void MainFrame::PostCommand(CommandId id)
{
    QMetaObject::invokeMethod(
        this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

// The password may be entered on the tree search's worker thread; a timer can only be
// started or stopped on the thread that owns it, so such calls are queued.
void MainFrame::StartPasswordTimer(int periodMs)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, periodMs] { m_passwordTimer.start(periodMs); }, Qt::QueuedConnection);
        return;
    }
    m_passwordTimer.start(periodMs);
}

void MainFrame::StopPasswordTimer()
{
    // Starts and stops queued from one thread run in the order they were posted, so a stop cannot
    // overtake an earlier start.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { m_passwordTimer.stop(); }, Qt::QueuedConnection);
        return;
    }
    m_passwordTimer.stop();
}
