// SPDX-License-Identifier: GPL-3.0-or-later
// A virtual folder over 10,000 notes of 1-4 KB in 100 folders: generator -> find filter
// -> sort by last update, newest first. Each run is compared with `grep -rlE` over the
// same tree with the same pattern in the same process run (target: at most 1.5x grep's
// wall time), and reports how far its peak memory rose above the resident size before
// it (target: under 5 MB; the sort holds only the small records of the matching notes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "settings/Property.h"
#include "support/GrepComparison.h"
#include "support/NoteTreeGenerator.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"
#include "vfolder/VFStore.h"

namespace {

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
    PeakMemory peak;
    size_t listed = 0;
    for (auto _ : state) {
        peak.Start();
        auto start = std::chrono::steady_clock::now();
        bool ok = RunPipeline(*head);
        best = std::min(best, SecondsSince(start));
        peak.Stop();
        if (!ok) {
            state.SkipWithError("the run failed");
            return;
        }
        listed = results->GetCount();
        results->ClearResults();
    }
    state.counters["listed"] = double(listed);
    ReportAgainstGrep(state, std::string(name) + ": " + std::to_string(listed) + " listed,", "run",
        best, GrepSeconds(pattern, tree.root.HostRoot()), peak);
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
