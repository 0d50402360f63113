// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modal "Searching..." dialog (dialog 129) of the tree search. It starts the walk on
// its worker thread when it opens, shows how many notes have been searched so far, and
// ends only after the worker has ended: when the walk is over, or after Cancel (which
// first shows "Wait a moment..." and asks the worker to stop before its next entry).
// The window thread keeps serving events while it waits, so a password prompt raised
// by the worker appears over this dialog and is answered there.
#include <QDialog>
#include <QTimer>

#include "search/TreeSearchContext.h"

class QLabel;
class QPushButton;

class SearchProgressDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 129;
    static constexpr int kStatusId = 1064; // "Searching..." / "Wait a moment..."
    static constexpr int kCountId = 1065; // the number of notes searched so far

    SearchProgressDialog(TreeSearchContext& context, QWidget* owner);
    ~SearchProgressDialog() override;

    // Starts the worker and runs the dialog until the worker has ended; the context's
    // result is then final. Failed (with ERROR_NOT_ENOUGH_MEMORY) when no worker starts.
    TreeSearchResult Run();

protected:
    void reject() override; // Escape and the close button cancel, as the button does
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCancel();
    void OnWorkerFinished();
    void UpdateCount();

    TreeSearchContext& m_context;
    QLabel* m_status = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer m_countTimer;
    bool m_finished = false;
};

// Runs the dialog over `owner` for the prepared context.
TreeSearchResult RunSearchProgressDialog(TreeSearchContext& context, QWidget* owner);
