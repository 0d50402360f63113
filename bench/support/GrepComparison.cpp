// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/GrepComparison.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

// Runs an external grep as the yardstick for a benchmark, tracks how far memory peaks during a
// run, and reports both against fixed targets. PeakMemory works in pairs of calls: Start stores a
// baseline, Stop compares the peak with it and keeps the largest rise. ReportAgainstGrep only
// formats numbers that were measured before it is called.
extern char** environ;

long ReadStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t n = std::char_traits<char>::length(field);
    // The field has to include its colon. For "VmRSS:" n is 6, so parsing begins after the tab;
    // strtol skips the padding and stops at the unit, turning "VmRSS:\t  5120 kB" into 5120.
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

double GrepSeconds(const std::string& pattern, const std::string& hostRoot)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        // argv takes mutable char pointers, hence the local copies, which must outlive the spawn
        // call.
        std::string p = pattern;
        std::string r = hostRoot;
        char grep[] = "grep";
        char flags[] = "-rlE";
        char* argv[] = { grep, flags, p.data(), r.data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // The clock starts before the spawn, so process start-up counts towards grep's time.
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int spawned = posix_spawnp(&pid, "grep", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return 0;
        int status = 0;
        waitpid(pid, &status, 0);
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

void PeakMemory::Start()
{
    // Writing 5 resets the peak resident size to the current one.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    m_reset = bool(clear);
    m_baseline = ReadStatusKb("VmRSS:");
}

// With a baseline of 20480 KB and a peak of 23552 KB the rise is 3072 KB; a smaller rise in a
// later run leaves that figure alone.
void PeakMemory::Stop()
{
    if (m_reset)
        m_peakAbove = std::max(m_peakAbove, ReadStatusKb("VmHWM:") - m_baseline);
}

void ReportAgainstGrep(benchmark::State& state, const std::string& heading, const char* runLabel,
    double runSeconds, double grepSeconds, const PeakMemory& peak)
{
    double ratio = grepSeconds > 0 ? runSeconds / grepSeconds : 0;
    long peakAbove = peak.KbAboveBaseline();
    state.counters[std::string(runLabel) + "_ms"] = runSeconds * 1000;
    state.counters["grep_ms"] = grepSeconds * 1000;
    state.counters["ratio_to_grep"] = ratio;
    state.counters["peak_kb_above_baseline"] = double(peakAbove);
    std::printf("%s %s %.1f ms, grep -rlE %.1f ms, ratio %.2f (target <= %.1f)%s; "
                "peak +%ld KB (target < %.0f KB)%s\n",
        heading.c_str(), runLabel, runSeconds * 1000, grepSeconds * 1000, ratio, kGrepTarget,
        ratio <= kGrepTarget ? "" : " MISSED", peakAbove, kMemoryTargetKb,
        peakAbove < kMemoryTargetKb ? "" : " MISSED");
}
