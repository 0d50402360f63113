// SPDX-License-Identifier: GPL-3.0-or-later
// Listing speed of the note store: one folder of 10,000 notes listed with URIs and
// headlines (the tree expanding a big folder; target under 50 ms), and finding a free
// name after 1,000 numbered copies of one headline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "messages/MessageManager.h"
#include "platform/FileSystem.h"
#include "store/DirList.h"
#include "store/File.h"
#include "store/NoteFileNaming.h"
#include "store/Repository.h"
#include "support/NoteTreeGenerator.h"

namespace {

constexpr size_t kFlatNotes = 10000;
// Counts plan.txt itself, so the numbers run from 1 to 999. The name expected in
// BM_GetUniqueFileNameAfterNumberedCopies depends on this value.
constexpr size_t kNumberedCopies = 1000;
constexpr double kListingTargetMs = 50.0;

// One generated store shared by every benchmark of this run.
struct Fixture
{
    TemporaryRoot root;
    std::u16string flatFolder;
    std::u16string copiesFolder;

    // Builds both folders before the repository is opened on their root. A constructor has no
    // result to return, so a failure ends the program instead of letting benchmarks run on a
    // partial store.
    Fixture()
    {
        flatFolder = root.DeviceRoot() + u"\\flat";
        copiesFolder = root.DeviceRoot() + u"\\copies";
        if (!GenerateFlatFolder(flatFolder, kFlatNotes, 7, nullptr)) {
            std::fprintf(stderr, "cannot generate the flat folder\n");
            std::abort();
        }
        if (!CreateDirectory(copiesFolder))
            std::abort();
        // n = 0 makes plan.txt and n = 999 makes plan(999).txt, which leaves no gap in the
        // numbering.
        for (size_t n = 0; n < kNumberedCopies; ++n) {
            char leaf[32];
            if (n)
                std::snprintf(leaf, sizeof leaf, "\\plan(%zu).txt", n);
            else
                std::snprintf(leaf, sizeof leaf, "\\plan.txt");
            std::u16string name(copiesFolder);
            // Widening one char at a time is enough because the names are plain ASCII.
            for (const char* c = leaf; *c; ++c)
                name.push_back(static_cast<char16_t>(*c));
            File file;
            // CREATE_NEW fails if the name already exists, so each pass is sure to add a new file.
            if (!file.Open(name, GENERIC_WRITE, 0, CREATE_NEW) || !file.Write("plan", 4))
                std::abort();
        }
        if (!Repository::Instance().Init(root.DeviceRoot(), RepositoryOptions {}))
            std::abort();
    }
};

// The fixture is built on the first call and reused afterwards. Callers fetch it before their
// timed loops, which keeps the generation out of the results.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// Uses a fresh DirList for each call, so nothing carries over from one listing to the next. The
// count is written only on success.
bool ListFlatFolder(const Fixture& fixture, size_t* count)
{
    DirList list;
    if (!list.Init(DirList::kWithURI | DirList::kWithHeadline, u"vellu://default/flat/"))
        return false;
    if (!list.Scan(fixture.flatFolder + u"\\*.*"))
        return false;
    *count = list.GetCount();
    return true;
}

void BM_DirListScanWithHeadlines(benchmark::State& state)
{
    Fixture& fixture = Shared();
    size_t count = 0;
    for (auto _ : state) {
        if (!ListFlatFolder(fixture, &count)) {
            state.SkipWithError("DirList::Scan failed");
            // The benchmark library requires the loop to be left after an error is reported.
            break;
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["items"] = static_cast<double>(count);
}
BENCHMARK(BM_DirListScanWithHeadlines)->Unit(benchmark::kMillisecond);

// Lists the same folder with no flags, so the gap to BM_DirListScanWithHeadlines shows what URIs
// and headlines cost.
void BM_DirListScanNamesOnly(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        DirList list;
        if (!list.Init(0) || !list.Scan(fixture.flatFolder + u"\\*.*")) {
            state.SkipWithError("DirList::Scan failed");
            break;
        }
        benchmark::DoNotOptimize(list.GetCount());
    }
}
BENCHMARK(BM_DirListScanNamesOnly)->Unit(benchmark::kMillisecond);

void BM_GetUniqueFileNameAfterNumberedCopies(benchmark::State& state)
{
    Fixture& fixture = Shared();
    UniqueFileName name;
    for (auto _ : state) {
        // Only asks for a name and creates no file here, so each pass searches the same 1,000
        // taken names.
        if (!GetUniqueFileName(fixture.root.DeviceRoot(), u"copies\\", u"plan", u".txt", name)) {
            state.SkipWithError("GetUniqueFileName failed");
            break;
        }
        benchmark::DoNotOptimize(name.fullPath.data());
    }
    // plan.txt and plan(1) to plan(999) are taken, so the first free number is 1000; another
    // answer marks the benchmark as failed.
    if (name.relativePath != u"copies\\plan(1000).txt")
        state.SkipWithError("unexpected free name");
}
BENCHMARK(BM_GetUniqueFileNameAfterNumberedCopies)->Unit(benchmark::kMillisecond);

// The listing target, measured on its own and printed, so a run shows it at a glance.
void ReportListingTarget()
{
    Fixture& fixture = Shared();
    size_t count = 0;
    (void)ListFlatFolder(fixture, &count); // warm the file system cache
    double best = 1e9;
    // Keeps the fastest of five listings, which drops passes slowed by other work on the machine.
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!ListFlatFolder(fixture, &count)) {
            std::printf("DirList::Scan with headlines failed\n");
            return;
        }
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best)
            best = took.count();
    }
    // The comparison is strict and uses the unrounded time: exactly 50 ms is MISSED, while 49.96
    // ms is printed as 50.0 and still met.
    std::printf("DirList::Scan with headlines of %zu notes: %.1f ms (target under %.0f ms: %s)\n",
        count, best, kListingTargetMs, best < kListingTargetMs ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    MessageManager::Instance().ResetForTests();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever filter was given, and builds the fixture itself if no benchmark has done so. A
    // missed target is only printed; the exit status stays 0.
    ReportListingTarget();
    benchmark::Shutdown();
    // Comes last because the benchmarks and the report run with the repository that the fixture
    // opened.
    Repository::Instance().ResetForTests();
    return 0;
}
