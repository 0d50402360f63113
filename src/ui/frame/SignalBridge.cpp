/*
 * Carries a signal out of its handler, where almost nothing may be called, into the event loop,
 * where the frame can save and close. The handler and the notifier share one process-wide pipe,
 * which outlives the bridge and is reused by a later one.
 */
#include "ui/frame/SignalBridge.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "ui/frame/MainFrame.h"

namespace {

int g_pipe[2] = { -1, -1 };

void OnSignal(int)
{
    char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a wake-up.
    ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    (void)ignored;
}

} // namespace

SignalBridge::SignalBridge(MainFrame& frame)
    : m_frame(frame)
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without a pipe nothing is installed: both signals keep their earlier handling, and the
        // logout request is not connected either.
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) { OnCommitData(manager); });
    }
}

SignalBridge::~SignalBridge()
{
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
}

void SignalBridge::OnReadable()
{
    char buffer[16];
    // Reads until the non-blocking pipe is empty, so several signals waiting together end the
    // window once.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) { }
    m_frame.EndWithoutQuestion();
}

void SignalBridge::OnCommitData(QSessionManager& manager)
{
    // The session ends: nobody is there to answer a question.
    (void)manager;
    m_frame.SaveWithoutQuestion();
}
