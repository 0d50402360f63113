// SPDX-License-Identifier: GPL-3.0-or-later
// The window over big stores, offscreen: the time until the main window has painted its
// first frame with the root expanded (over the generated 10,000-note tree), and the time
// to expand one folder holding 10,000 notes. Targets: under 300 ms and under 100 ms. The
// store's listing of that folder is timed alone too, so the tree's own share shows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidgetItem>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/vellu/WindowServices.h"
#include "messages/MessageManager.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "store/DirList.h"
#include "store/Repository.h"
#include "support/NoteTreeGenerator.h"
#include "support/WindowSettings.h"
#include "ui/frame/MainFrame.h"
#include "ui/panes/MemoSelectView.h"

namespace {

// Both targets are only printed beside the worst time measured; a slower run changes neither the
// benchmark results nor the exit code, which stays 0.
constexpr double kStartTargetMs = 300.0;
constexpr double kExpandTargetMs = 100.0;

// Shared by the three benchmarks. Each fetches it through TheStore() before calling
// WriteWindowSettings, so the XDG variables already point into the temporary settings folder by
// then.
struct Store
{
    TemporaryRoot tree;
    TemporaryRoot flat;
    TemporaryRoot settings;

    Store()
    {
        // The 10,000 notes go into a subfolder, not the root itself, so that
        // BM_ExpandFolderOf10000 finds one collapsed folder as the root's first child.
        if (!GenerateNoteTree(tree.DeviceRoot(), NoteTreeSpec {}, nullptr)
            || !GenerateFlatFolder(flat.DeviceRoot() + u"\\flat", 10000, 3, nullptr)) {
            std::fprintf(stderr, "cannot generate the note stores\n");
            std::abort();
        }
        setenv("XDG_CONFIG_HOME", (settings.HostRoot() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (settings.HostRoot() + "/data").c_str(), 1);
        // A box is answered with IDCANCEL at once, so an unattended run goes on and leaves a line
        // on stderr.
        SetMessageBoxHandler(
            [](OwnerWindow, std::u16string_view text, std::u16string_view, uint32_t) {
                std::fprintf(stderr, "unexpected message box\n");
                (void)text;
                return IDCANCEL;
            });
    }
};

// Built on the first call, which each benchmark makes ahead of its loop: generating the notes is
// never timed, and a run filtered to one benchmark still gets its stores.
Store& TheStore()
{
    static Store store;
    return store;
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_WindowFirstFrame(benchmark::State& state)
{
    Store& store = TheStore();
    WriteWindowSettings(store.tree.DeviceRoot());
    WindowServices services;
    double worst = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto frame = std::make_unique<MainFrame>(services.Frame());
        frame->resize(800, 600);
        if (!frame->Create(u"Vellu", true))
            std::abort();
        QApplication::processEvents();
        // grab() renders the frame into a pixmap synchronously, so the painting falls inside the
        // measured time although show() is never called.
        QPixmap painted = frame->grab();
        benchmark::DoNotOptimize(painted);
        double ms = Ms(std::chrono::steady_clock::now() - start);
        // The library takes seconds: 250 ms is passed as 0.25.
        state.SetIterationTime(ms / 1000.0);
        worst = std::max(worst, ms);
        // The manual time is already taken; the pause keeps the teardown out of the CPU time too.
        // The old frame goes before the next iteration creates its own.
        state.PauseTiming();
        frame.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    std::printf("first frame with the root expanded: worst %.1f ms (target < %.0f ms)\n", worst,
        kStartTargetMs);
}

void BM_ExpandFolderOf10000(benchmark::State& state)
{
    Store& store = TheStore();
    WriteWindowSettings(store.flat.DeviceRoot());
    WindowServices services;
    auto frame = std::make_unique<MainFrame>(services.Frame());
    frame->resize(800, 600);
    if (!frame->Create(u"Vellu", true))
        std::abort();
    QApplication::processEvents();
    MemoSelectView& tree = frame->TreeView();
    // This pointer is used in every iteration, so the item has to survive collapsing.
    QTreeWidgetItem* folder = tree.RootItem()->child(0);
    double worst = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        tree.ExpandItem(folder);
        QPixmap painted = tree.grab();
        benchmark::DoNotOptimize(painted);
        double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        worst = std::max(worst, ms);
        // Counted after the clock is read, so the check adds nothing to the result.
        if (folder->childCount() != 10000)
            state.SkipWithError("the folder did not list 10,000 notes");
        state.PauseTiming();
        // The next iteration must start from a collapsed folder, or it would time an expansion
        // with nothing to do.
        tree.CollapseItem(folder);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    std::printf("expanding a folder of 10,000 notes: worst %.1f ms (target < %.0f ms)\n", worst,
        kExpandTargetMs);
}

// The store's share of the expansion: the same listing, with URIs and headlines, alone.
void BM_ListFolderOf10000(benchmark::State& state)
{
    Store& store = TheStore();
    WriteWindowSettings(store.flat.DeviceRoot());
    // No MainFrame is created here, so the benchmark initialises the repository itself.
    if (!Repository::Instance().Init(store.flat.DeviceRoot(), RepositoryOptions {}))
        std::abort();
    double worst = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // A fresh list each time keeps the count at exactly 10,000 instead of adding to an earlier
        // scan.
        DirList list;
        if (!list.Init(DirList::kWithURI | DirList::kWithHeadline, u"vellu://default/flat/")
            || !list.Scan(store.flat.DeviceRoot() + u"\\flat\\*.*") || list.GetCount() != 10000)
            state.SkipWithError("the listing did not give 10,000 notes");
        double ms = Ms(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        worst = std::max(worst, ms);
    }
    std::printf("of which the store's listing alone: worst %.1f ms\n", worst);
}

// UseManualTime makes the library report the values given to SetIterationTime. The fixed iteration
// counts also bound how many samples each printed worst time covers.
BENCHMARK(BM_WindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExpandFolderOf10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ListFolderOf10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first; a
    // value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    MessageManager::Instance().Load();
    // QApplication has already removed the arguments it recognises from argc and argv, leaving the
    // rest to the benchmark library.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
