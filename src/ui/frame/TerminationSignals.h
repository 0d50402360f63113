#pragma once
// SIGTERM and SIGHUP, the way a session's processes are ended at logout or shutdown, end
// the program like a logout: the handler only wakes the event loop, which then calls
// `onTerminate` on the GUI thread (where saving is safe). Installed once, at start-up.
#include <functional>

void InstallTerminationHandler(std::function<void()> onTerminate);
