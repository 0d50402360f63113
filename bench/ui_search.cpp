// SPDX-License-Identifier: GPL-3.0-or-later
// The tree search through the window's path (the "Searching..." dialog starting the walk
// on its worker, counting notes, ending after the worker) against the core walk on the
// calling thread, over the generated 10,000-note tree with a pattern that matches
// nothing. Target: the dialog path's throughput stays within 10% of the core walk's, so
// the dialog adds no per-note cost.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "search/SearchEngine.h"
#include "search/TreeSearchWalk.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "support/NoteTreeGenerator.h"
#include "ui/search/SearchProgressDialog.h"

namespace {

constexpr const char16_t* kNeverPattern = u"qzxv(jw|kq)[0-9]{3}";
constexpr double kTarget = 0.10;
constexpr int kRounds = 5;

struct Tree
{
    TemporaryRoot root;
    NoteTree notes;
    bool ok = false;

    Tree()
    {
        ok = GenerateNoteTree(root.DeviceRoot(), NoteTreeSpec {}, &notes);
        Property::Instance().rootFolder = root.DeviceRoot();
        ok = ok && Repository::Instance().Init(root.DeviceRoot(), RepositoryOptions {});
    }
};

Tree& PlainTree()
{
    static Tree tree;
    return tree;
}

void Fill(TreeSearchContext& context, SearchEngine& engine, const Tree& tree)
{
    context.engine = &engine;
    context.forward = true;
    context.startPath = tree.root.DeviceRoot() + u"\\";
    context.rootLength = tree.root.DeviceRoot().size();
}

template <typename Run> double Seconds(Run&& run)
{
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TreeSearchThroughDialog(benchmark::State& state)
{
    Tree& tree = PlainTree();
    if (!tree.ok) {
        state.SkipWithError("cannot generate the note tree");
        return;
    }
    SearchEngine engine;
    (void)engine.Init(false, false, nullptr);
    std::string error;
    if (!engine.Prepare(kNeverPattern, true, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double bestCore = 1e9;
    double bestDialog = 1e9;
    uint32_t notes = 0;
    for (auto _ : state) {
        // Alternating rounds, so both paths see the same state of the file cache.
        for (int round = 0; round < kRounds; ++round) {
            TreeSearchContext core;
            Fill(core, engine, tree);
            bestCore = std::min(bestCore, Seconds([&] { (void)RunTreeSearch(core); }));
            TreeSearchContext viaDialog;
            Fill(viaDialog, engine, tree);
            TreeSearchResult result = TreeSearchResult::Failed;
            bestDialog = std::min(
                bestDialog, Seconds([&] { result = RunSearchProgressDialog(viaDialog, nullptr); }));
            if (result != TreeSearchResult::NotFound || core.result != TreeSearchResult::NotFound) {
                state.SkipWithError("unexpected walk result");
                return;
            }
            notes = viaDialog.notesSearched.load();
        }
    }
    // The dialog's fixed cost (window, worker start and end), measured over an empty
    // folder and taken off, so that what remains is the cost per note.
    TemporaryRoot empty;
    double bestFixed = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        TreeSearchContext context;
        context.engine = &engine;
        context.startPath = empty.DeviceRoot() + u"\\";
        context.rootLength = empty.DeviceRoot().size();
        bestFixed = std::min(
            bestFixed, Seconds([&] { (void)RunSearchProgressDialog(context, nullptr); }));
    }
    double coreRate = notes / bestCore;
    double dialogRate = notes / std::max(1e-9, bestDialog - bestFixed);
    double loss = 1.0 - dialogRate / coreRate;
    state.counters["notes"] = notes;
    state.counters["core_notes_per_s"] = coreRate;
    state.counters["dialog_notes_per_s"] = dialogRate;
    state.counters["throughput_loss"] = loss;
    state.counters["dialog_fixed_ms"] = bestFixed * 1000;
    std::printf("tree search: core %.1f ms, through the dialog %.1f ms (of which %.1f ms fixed) "
                "over %u notes; throughput loss %.1f%% (target <= %.0f%%)%s\n",
        bestCore * 1000, bestDialog * 1000, bestFixed * 1000, notes, loss * 100, kTarget * 100,
        loss <= kTarget ? "" : " MISSED");
}
BENCHMARK(BM_TreeSearchThroughDialog)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
