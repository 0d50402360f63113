// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Carries a call from a worker thread to the GUI thread and waits for it (the GUI thread
// is then waiting inside a modal dialog's event loop, which serves the call).
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

template <typename Job> void RunOnGuiThread(Job&& job)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        job();
        return;
    }
    QMetaObject::invokeMethod(app, std::forward<Job>(job), Qt::BlockingQueuedConnection);
}
