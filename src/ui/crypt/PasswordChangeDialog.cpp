// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/crypt/PasswordChangeDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include <system_error>

#include "messages/MessageIds.h"
#include "messages/Notice.h"
#include "platform/LastError.h"
#include "platform/Ports.h"
#include "ui/common/DialogBase.h"
#include "ui/common/FocusRing.h"
#include "ui/common/QtText.h"

namespace {
// Runs a password change on a worker thread while a modal dialog shows its progress. Run() starts
// the worker and enters exec(); the worker leaves its counts in two atomics that a timer reads,
// and at its end queues OnWorkerFinished() to the window thread, which joins it and closes the
// dialog. Cancelling only asks the change to stop. The status and the notices are plain members,
// so they are read only after a join.
constexpr int kCountIntervalMs = 100;
} // namespace

PasswordChangeDialog::PasswordChangeDialog(PasswordChange& change, QWidget* owner)
    : QDialog(owner)
    , m_change(change)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(MessageText(kMsgChangePassword));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_statusLabel = MakeControl<QLabel>(this, kStatusId, MessageText(kMsgChangePassword));
    layout->addWidget(m_statusLabel);
    m_count = MakeControl<QLabel>(this, kCountId);
    m_count->setMinimumWidth(240);
    layout->addWidget(m_count);
    m_cancel = AddCentredCancelRow(*this, layout);
    ShowKeyboardFocus(*this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    m_countTimer.setInterval(kCountIntervalMs);
    connect(&m_countTimer, &QTimer::timeout, this, [this] { UpdateCount(); });
    UpdateCount();
}

PasswordChangeDialog::~PasswordChangeDialog()
{
    // Never leave a worker running on a change that is about to go.
    m_change.Cancel();
    Join();
}

void PasswordChangeDialog::Join()
{
    // OnWorkerFinished(), Run() and the destructor all come here. Once one of them has joined,
    // joinable() is false and the later calls do nothing, where a second join() would throw.
    if (m_worker.joinable())
        m_worker.join();
}

PasswordChange::Status PasswordChangeDialog::Run()
{
    m_finished = false;
    try {
        // If the worker ends before exec() has started, its queued call waits in the event queue,
        // so even a very short change closes the dialog.
        m_worker = std::thread([this] {
            m_status = m_change.Run(this);
            // The worker's notices are the window thread's to show; the join below
            // hands them over.
            m_workerNotices = TakeNotices();
            // The window thread ends the dialog; it joins the worker before it goes.
            QMetaObject::invokeMethod(
                this, [this] { OnWorkerFinished(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread was started, so the dialog is never shown.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return PasswordChange::Status::Failed;
    }
    m_countTimer.start();
    {
        ModalUiScope modal;
        exec();
    }
    m_countTimer.stop();
    Join();
    for (Notice& notice : m_workerNotices)
        PostNotice(std::move(notice));
    m_workerNotices.clear();
    return m_status;
}

void PasswordChangeDialog::NoteDone(size_t done, size_t left)
{
    // Relaxed order is enough for numbers that are only displayed; a tick between the two stores
    // may show a new count beside an old one.
    m_done.store(done, std::memory_order_relaxed);
    m_left.store(left, std::memory_order_relaxed);
}

void PasswordChangeDialog::OnCancel()
{
    if (m_finished || m_cancelled)
        return;
    m_cancelled = true;
    m_statusLabel->setText(MessageText(kMsgWaitAMoment));
    m_cancel->setEnabled(false);
    m_change.Cancel();
}

void PasswordChangeDialog::OnWorkerFinished()
{
    if (m_finished)
        return;
    m_finished = true;
    Join();
    // The timer may not have ticked since the last note, so the final counts are shown here.
    UpdateCount();
    // Calls done() directly because reject() is overridden to ask for a stop only. A failed change
    // also ends with IDOK; the caller learns the outcome from the status Run() returns.
    done(m_status == PasswordChange::Status::Cancelled ? IDCANCEL : IDOK);
}

void PasswordChangeDialog::UpdateCount()
{
    m_count->setText(MessageText(kMsgPasswordChangeCount)
                         .arg(m_done.load(std::memory_order_relaxed))
                         .arg(m_left.load(std::memory_order_relaxed)));
}

void PasswordChangeDialog::reject()
{
    // Escape arrives here. The base class would close the dialog with the worker still running.
    OnCancel();
}

void PasswordChangeDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnCancel();
}
