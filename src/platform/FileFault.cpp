// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileFault.h"

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {

// Guards the plan and both counts. The armed flag is also read without it, by the inline check at
// a call point.
std::mutex g_mutex;
FileFaultPlan g_plan;
uint64_t g_counted = 0;
uint64_t g_injected = 0;

} // namespace

std::atomic<bool> file_fault_detail::g_armed { false };

void ArmFileFault(const FileFaultPlan& plan)
{
    std::lock_guard lock(g_mutex);
    g_plan = plan;
    g_counted = 0;
    g_injected = 0;
    file_fault_detail::g_armed.store(true, std::memory_order_relaxed);
}

void DisarmFileFault()
{
    std::lock_guard lock(g_mutex);
    file_fault_detail::g_armed.store(false, std::memory_order_relaxed);
}

uint64_t FileCallsCounted()
{
    std::lock_guard lock(g_mutex);
    return g_counted;
}

uint64_t FileFaultsInjected()
{
    std::lock_guard lock(g_mutex);
    return g_injected;
}

// Counts only the kinds the plan names. With failAt 3, counted calls 1 and 2 pass and 3 fails;
// call 4 passes unless the plan is persistent.
bool file_fault_detail::Inject(FileCall call)
{
    std::lock_guard lock(g_mutex);
    // Read again under the lock, since a disarm may come between the caller's unlocked load and
    // this point.
    if (!g_armed.load(std::memory_order_relaxed) || !(g_plan.calls & FileCallBit(call)))
        return false;
    uint64_t number = ++g_counted;
    if (number < g_plan.failAt || (number > g_plan.failAt && !g_plan.persistent))
        return false;
    ++g_injected;
    if (g_plan.exitCode != 0)
        _exit(g_plan.exitCode);
    errno = g_plan.error;
    return true;
}
