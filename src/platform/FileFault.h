// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test seam: makes the platform's file calls fail the way the host fails them (a full
// disk, an I/O error, a refused permission), so that a test can prove that every caller
// tells the truth and loses nothing whichever call fails. The programs never arm it; an
// unarmed check is one relaxed load.
//
// Calls are counted from the moment of arming, over the kinds the plan names. The call
// numbered `failAt` fails with `error` (errno); with `persistent` every later counted call
// fails as well (the disk stays full). With `exitCode` set the process ends there instead,
// before the call, as a kill would end it (for a test that runs the work in a child).
#include <atomic>
#include <cstdint>

enum class FileCall : uint8_t { Open, Read, Write, Flush, Rename, Unlink, ReadDir, Truncate };

inline constexpr uint32_t FileCallBit(FileCall call)
{
    return 1u << unsigned(call);
}
inline constexpr uint32_t kEveryFileCall = 0xFFu;

struct FileFaultPlan
{
    uint32_t calls = kEveryFileCall;
    uint64_t failAt = UINT64_MAX; // never: only counts
    bool persistent = false;
    int error = 0;
    int exitCode = 0;
};

void ArmFileFault(const FileFaultPlan& plan);
void DisarmFileFault();
// The counted calls since arming, and how many of them were made to fail.
[[nodiscard]] uint64_t FileCallsCounted();
[[nodiscard]] uint64_t FileFaultsInjected();

namespace file_fault_detail {
extern std::atomic<bool> g_armed;
[[nodiscard]] bool Inject(FileCall call);
} // namespace file_fault_detail

// At a call point: true (with errno set) when this call is to fail.
[[nodiscard]] inline bool InjectFileFault(FileCall call)
{
    return file_fault_detail::g_armed.load(std::memory_order_relaxed)
        && file_fault_detail::Inject(call);
}
