// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modal progress dialog of a password change: it runs the change on a worker thread
// when it opens, shows how many notes are done and how many are left, and ends only
// after the worker has ended. Cancel (also Escape and the close button) shows "Wait a
// moment..." and stops the change after the note in progress.
#include <QDialog>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "messages/Notice.h"
#include "passwords/PasswordChange.h"

class QLabel;
class QPushButton;

class PasswordChangeDialog : public QDialog, private PasswordChangeProgress
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 140;
    static constexpr int kStatusId = 1075; // "Change password" / "Wait a moment..."
    static constexpr int kCountId = 1076; // notes done and notes left

    PasswordChangeDialog(PasswordChange& change, QWidget* owner);
    ~PasswordChangeDialog() override;

    // Starts the worker and runs the dialog until the worker has ended.
    PasswordChange::Status Run();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void NoteDone(size_t done, size_t left) override; // on the worker
    void OnCancel();
    void OnWorkerFinished();
    void UpdateCount();
    void Join();

    PasswordChange& m_change;
    std::thread m_worker;
    std::vector<Notice> m_workerNotices; // written by the worker, read after the join
    std::atomic<size_t> m_done { 0 };
    std::atomic<size_t> m_left { 0 };
    PasswordChange::Status m_status = PasswordChange::Status::Failed;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer m_countTimer;
    bool m_finished = false;
    bool m_cancelled = false;
};
