// A virtual folder over 10,000 notes of 1-4 KB in 100 folders: generator -> find filter
// -> sort by last update, newest first. Each run is compared with `grep -rlE` over the
// same tree with the same pattern in the same process run (target: at most 1.5x grep's
// wall time), and reports how far its peak memory rose above the resident size before
// it (target: under 5 MB; the sort holds only the small records of the matching notes).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "settings/Property.h"
#include "support/NoteTreeGenerator.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"
#include "vfolder/VFStore.h"

extern char** environ;

namespace {

constexpr double kGrepTarget = 1.5;
constexpr double kMemoryTargetKb = 5 * 1024;

struct Tree
{
    TemporaryRoot root;
    bool ok = false;
    Tree() { ok = GenerateNoteTree(root.DeviceRoot(), NoteTreeSpec {}, nullptr); }
};

Tree& SharedTree()
{
    static Tree tree;
    return tree;
}

long ReadStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t n = std::char_traits<char>::length(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

double GrepSeconds(const std::string& pattern, const std::string& hostRoot)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        std::string p = pattern;
        std::string r = hostRoot;
        char grep[] = "grep";
        char flags[] = "-rlE";
        char* argv[] = { grep, flags, p.data(), r.data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int spawned = posix_spawnp(&pid, "grep", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return 0;
        int status = 0;
        waitpid(pid, &status, 0);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void FindThenSort(benchmark::State& state, const char* name, const char* pattern)
{
    Tree& tree = SharedTree();
    if (!tree.ok) {
        state.SkipWithError("cannot generate the note tree");
        return;
    }
    Property::Instance().rootFolder = tree.root.DeviceRoot();
    std::u16string wide(pattern, pattern + std::char_traits<char>::length(pattern));
    auto head = std::make_unique<VFDirectoryGenerator>(u"", false);
    auto filter = VFRegexFilter::Create(wide, true, false, false, false, nullptr);
    if (!filter) {
        state.SkipWithError("pattern does not compile");
        return;
    }
    auto sort = std::make_unique<VFSortFilter>(kSortLastUpdateDsc);
    auto store = std::make_unique<VFStore>();
    VFStore* results = store.get();
    sort->SetSuccessor(std::move(store));
    filter->SetSuccessor(std::move(sort));
    head->SetSuccessor(std::move(filter));

    double best = 1e9;
    long peakAbove = 0;
    size_t listed = 0;
    for (auto _ : state) {
        bool peakReset = ResetPeak();
        long baseline = ReadStatusKb("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        bool ok = RunPipeline(*head);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (peakReset)
            peakAbove = std::max(peakAbove, ReadStatusKb("VmHWM:") - baseline);
        if (!ok) {
            state.SkipWithError("the run failed");
            return;
        }
        listed = results->GetCount();
        results->ClearResults();
    }
    double grep = GrepSeconds(pattern, tree.root.HostRoot());
    double ratio = grep > 0 ? best / grep : 0;
    state.counters["listed"] = double(listed);
    state.counters["run_ms"] = best * 1000;
    state.counters["grep_ms"] = grep * 1000;
    state.counters["ratio_to_grep"] = ratio;
    state.counters["peak_kb_above_baseline"] = double(peakAbove);
    std::printf("%s: %zu listed, run %.1f ms, grep -rlE %.1f ms, ratio %.2f (target <= %.1f)%s; "
                "peak +%ld KB (target < %.0f KB)%s\n",
        name, listed, best * 1000, grep * 1000, ratio, kGrepTarget,
        ratio <= kGrepTarget ? "" : " MISSED", peakAbove, kMemoryTargetKb,
        peakAbove < kMemoryTargetKb ? "" : " MISSED");
}

void BM_FindThenSortMatchesNothing(benchmark::State& state)
{
    FindThenSort(state, "BM_FindThenSortMatchesNothing", "qzxv(jw|kq)[0-9]{3}");
}
BENCHMARK(BM_FindThenSortMatchesNothing)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindThenSortMatchesSome(benchmark::State& state)
{
    FindThenSort(state, "BM_FindThenSortMatchesSome", "budget (call|plan)");
}
BENCHMARK(BM_FindThenSortMatchesSome)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindThenSortMatchesAll(benchmark::State& state)
{
    FindThenSort(state, "BM_FindThenSortMatchesAll", "[a-z]");
}
BENCHMARK(BM_FindThenSortMatchesAll)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
