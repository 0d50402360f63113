// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/vfolder/PipelineRunner.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWidget>

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/LastError.h"
#include "vfolder/VFDirectoryGenerator.h"

namespace {

// Holds back the input meant for the window while the run lasts; Esc cancels it.
class HoldInput : public QObject
{
public:
    HoldInput(QWidget* window, std::atomic<bool>& cancel)
        : m_window(window)
        , m_cancel(cancel)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        // Without a window given, the input of all widgets is held back, dialogs included.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (m_window && widget->window() != m_window))
            return false; // a dialog of the run's own, or nothing of the window
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_cancel.store(true);
        if (event->type() == QEvent::Close)
            m_cancel.store(true); // closing waits for the run to end
        return event->type() != QEvent::Close;
    }

private:
    QWidget* m_window;
    std::atomic<bool>& m_cancel;
};

} // namespace

PipelineOutcome RunPipelineInBackground(VFDirectoryGenerator& head, QWidget* window)
{
    std::atomic<bool> cancel { false };
    std::atomic<bool> finished { false };
    bool ok = false;
    ErrorCode error = ERROR_SUCCESS;
    QEventLoop loop;
    std::thread worker;
    try {
        // The worker writes to locals of this function, so it must be joined before they go. `ok`
        // and `error` need no lock because they are read after the join.
        worker = std::thread([&] {
            ok = RunPipeline(head, &cancel);
            // The last error is kept per thread, so it is read on the worker and set again on the
            // calling thread below.
            error = ok ? ERROR_SUCCESS : GetLastError();
            finished.store(true);
            // Queued, so the loop is ended on its own thread, and a quit posted before exec starts
            // waits instead of being lost.
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread: the run happens here, as it did before.
        return RunPipeline(head) ? PipelineOutcome::Done : PipelineOutcome::Failed;
    }
    HoldInput hold(window ? window->window() : nullptr, cancel);
    qApp->installEventFilter(&hold);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // A worker that is done already needs no loop; one that finishes after this test ends it
    // through the queued quit.
    if (!finished.load())
        loop.exec();
    worker.join();
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(&hold);
    if (ok)
        return PipelineOutcome::Done;
    SetLastError(error);
    // Esc during a run that fails for another reason gives Failed, and Esc too late to stop the
    // run gives Done.
    return cancel.load() && error == ERROR_CANCELLED ? PipelineOutcome::Cancelled
                                                     : PipelineOutcome::Failed;
}
