// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/SearchProgressDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "platform/Ports.h"
#include "search/TreeSearchWalk.h"
#include "ui/common/DialogBase.h"
#include "ui/common/FocusRing.h"
#include "ui/common/QtText.h"

namespace {
constexpr int kCountIntervalMs = 100;
} // namespace

SearchProgressDialog::SearchProgressDialog(TreeSearchContext& context, QWidget* owner)
    : QDialog(owner)
    , m_context(context)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Vellu"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // It stays while the walk runs.
    m_status = MakeControl<QLabel>(this, kStatusId, MessageText(kMsgSearching));
    layout->addWidget(m_status);
    m_count = MakeControl<QLabel>(this, kCountId);
    layout->addWidget(m_count);
    m_cancel = AddCentredCancelRow(*this, layout);
    ShowKeyboardFocus(*this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The count is read from the context by a timer, so the walk pays nothing per note.
    m_countTimer.setInterval(kCountIntervalMs);
    connect(&m_countTimer, &QTimer::timeout, this, [this] { UpdateCount(); });
    UpdateCount();
}

SearchProgressDialog::~SearchProgressDialog()
{
    // Never leave a worker running on a context that is about to go.
    CancelTreeSearch(m_context);
    WaitForTreeSearch(m_context);
    m_context.onFinished = nullptr;
    m_context.dialog = nullptr;
}

TreeSearchResult SearchProgressDialog::Run()
{
    m_context.dialog = ToOwner(this);
    m_finished = false;
    // Runs on the worker as its last act; the window thread ends the dialog. The dialog
    // joins the worker before it goes, so `this` outlives the call.
    m_context.onFinished = [this] {
        QMetaObject::invokeMethod(
            this, [this] { OnWorkerFinished(); }, Qt::QueuedConnection);
    };
    // A password asked for by the worker is asked over this dialog, which is where the
    // person is looking. The handler is swapped only while no worker runs.
    auto shared = std::make_shared<PasswordPromptHandler>();
    *shared = SetPasswordPromptHandler(
        [shared, owner = ToOwner(this)](const PasswordRequest& request, SecureWString& out) {
            PasswordRequest overDialog = request;
            overDialog.owner = owner;
            return *shared ? (*shared)(overDialog, out) : false;
        });
    if (!StartTreeSearch(m_context)) {
        SetPasswordPromptHandler(std::move(*shared));
        m_context.onFinished = nullptr;
        return m_context.result;
    }
    m_countTimer.start();
    {
        ModalUiScope modal;
        exec();
    }
    m_countTimer.stop();
    // exec() returns only from OnWorkerFinished, after the worker was joined.
    WaitForTreeSearch(m_context);
    SetPasswordPromptHandler(std::move(*shared));
    m_context.onFinished = nullptr;
    return m_context.result;
}

void SearchProgressDialog::OnCancel()
{
    if (m_finished || m_context.cancel.load())
        return;
    m_status->setText(MessageText(kMsgWaitAMoment));
    m_cancel->setEnabled(false);
    CancelTreeSearch(m_context);
    // The worker may be waiting for a prompt that this thread serves, so it is not
    // joined here: its end arrives as OnWorkerFinished like a normal end.
}

void SearchProgressDialog::OnWorkerFinished()
{
    if (m_finished)
        return;
    m_finished = true;
    WaitForTreeSearch(m_context);
    UpdateCount();
    done(m_context.cancel.load() ? IDCANCEL : IDOK);
}

void SearchProgressDialog::UpdateCount()
{
    m_count->setText(QString::number(m_context.notesSearched.load(std::memory_order_relaxed)));
}

void SearchProgressDialog::reject()
{
    OnCancel();
}

void SearchProgressDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnCancel();
}

TreeSearchResult RunSearchProgressDialog(TreeSearchContext& context, QWidget* owner)
{
    SearchProgressDialog dialog(context, owner);
    return dialog.Run();
}
