// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM and SIGHUP, the way a session's processes are ended at logout or shutdown, and
// SIGINT (Ctrl+C in the terminal that started it) end the program like a logout: the
// handler only wakes the event loop, which then calls `onTerminate` on the GUI thread
// (where saving is safe). Installed once, at start-up.
#include <functional>

void InstallTerminationHandler(std::function<void()> onTerminate);

// Ends the process at once with `code`, once what there is to save is saved: for a signal
// that arrives while a dialog runs its own loop, whose caller would go on to ask questions
// nobody is there to answer.
[[noreturn]] void EndProcessNow(int code);
