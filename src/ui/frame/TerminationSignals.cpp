// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Carries a termination signal from the handler to the event loop: the handler writes to end 0, a
// socket notifier watches end 1 and runs the callback. The value -1 means not installed, which
// also makes a second installation do nothing.
int g_wake[2] = { -1, -1 };

extern "C" void OnTerminationSignal(int)
{
    // Only async-signal-safe work here: one byte into the pipe.
    char byte = 1;
    (void)!::write(g_wake[0], &byte, 1);
}

} // namespace

void InstallTerminationHandler(std::function<void()> onTerminate)
{
    if (g_wake[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_wake) != 0)
        return;
    // Has no parent and is not deleted here, so it keeps watching after the function returns.
    auto* notifier = new QSocketNotifier(g_wake[1], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
        [notifier, onTerminate = std::move(onTerminate)] {
            char byte;
            (void)!::read(g_wake[1], &byte, 1);
            // A second signal during the save must not start another one.
            notifier->setEnabled(false);
            onTerminate();
        });
    // The handlers are set last, when the socket pair and its reader are ready for the first
    // signal. If the pair cannot be made, the signals keep their present handling.
    struct sigaction action
    {
    };
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void EndProcessNow(int code)
{
    // _exit runs no exit handlers or static destructors and leaves stdio buffers unwritten, so all
    // output streams are flushed first.
    std::fflush(nullptr);
    ::_exit(code);
}
