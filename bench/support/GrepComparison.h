// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the walk benchmarks share: the wall time of `grep -rlE` over the same tree with
// the same pattern, the rise of the peak resident size during a run, and the report
// line that sets a run against both targets.
//
//   PeakMemory peak;
//   for (auto _ : state) {
//       peak.Start();
//       auto start = std::chrono::steady_clock::now();
//       ... the run ...
//       best = std::min(best, SecondsSince(start));
//       peak.Stop();
//   }
//   ReportAgainstGrep(state, "BM_x:", "walk", best, GrepSeconds(pattern, host), peak);
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

constexpr double kGrepTarget = 1.5;
constexpr double kMemoryTargetKb = 5 * 1024;

// A field of /proc/self/status in KB ("VmRSS:", "VmHWM:"); -1 when it is not there.
[[nodiscard]] long ReadStatusKb(const char* field);

// The best of three wall times of `grep -rlE pattern hostRoot` (output discarded);
// 0 when grep cannot be started.
[[nodiscard]] double GrepSeconds(const std::string& pattern, const std::string& hostRoot);

[[nodiscard]] inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The most the peak resident size rose above the resident size before a run, over all
// runs measured. Needs the peak reset of Linux 4.0 and later; without it nothing counts.
class PeakMemory
{
public:
    void Start();
    void Stop();
    [[nodiscard]] long KbAboveBaseline() const { return m_peakAbove; }

private:
    bool m_reset = false;
    long m_baseline = 0;
    long m_peakAbove = 0;
};

// Sets the counters `<runLabel>_ms`, grep_ms, ratio_to_grep and peak_kb_above_baseline
// and prints "<heading> <runLabel> N ms, grep -rlE N ms, ratio ...; peak +N KB ..." with
// MISSED after a target that is not met.
void ReportAgainstGrep(benchmark::State& state, const std::string& heading, const char* runLabel,
    double runSeconds, double grepSeconds, const PeakMemory& peak);
