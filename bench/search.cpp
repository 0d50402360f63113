// SPDX-License-Identifier: GPL-3.0-or-later
// Tree-search speed and memory over 10,000 notes of 1-4 KB in 100 folders: a walk that
// finds nothing, one that finds only the last note, the same over a tree with a tenth of
// the notes encrypted (passed over, as with "Include encrypted memo" off), and the date
// expansion. Each walk is compared with `grep -rlE` over the same tree with the same
// pattern in the same run (target: at most 1.5x grep's wall time), and reports how far
// its peak memory rose above the resident size before it (target: under 5 MB, as only
// one note's text is held at a time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "crypt/PasswordManager.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/Ports.h"
#include "search/SearchEngine.h"
#include "search/TreeSearchWalk.h"
#include "settings/Property.h"
#include "store/File.h"
#include "support/GrepComparison.h"
#include "support/NoteTreeGenerator.h"
#include "text/DateFormat.h"

namespace {

constexpr const char* kNeverPattern = "qzxv(jw|kq)[0-9]{3}";
constexpr const char* kLastPattern = "vellu-bench-sentinel-[0-9]+";

struct Tree
{
    TemporaryRoot root;
    bool ok = false;

    explicit Tree(bool encryptTenth)
    {
        NoteTreeSpec shape;
        shape.encryptTenth = encryptTenth;
        shape.password = "bench";
        NoteTree tree;
        if (!GenerateNoteTree(root.DeviceRoot(), shape, &tree) || tree.folders.empty())
            return;
        // Sorts after every other note of the last folder, so a forward walk reaches it last.
        std::u16string last = root.DeviceRoot() + u"\\" + tree.folders.back() + u"zzzz last.txt";
        std::string text = "zzzz last\r\nvellu-bench-sentinel-42\r\n";
        File file;
        ok = file.Open(last, GENERIC_WRITE, 0, CREATE_ALWAYS)
            && file.Write(text.data(), uint32_t(text.size()));
    }
};

Tree& PlainTree()
{
    static Tree tree(false);
    return tree;
}

Tree& MixedTree()
{
    static Tree tree(true);
    return tree;
}

void Walk(benchmark::State& state, const char* name, Tree& tree, const char* pattern,
    TreeSearchResult expected, PasswordManager* passwords = nullptr)
{
    if (!tree.ok) {
        state.SkipWithError("cannot generate the note tree");
        return;
    }
    Property::Instance().rootFolder = tree.root.DeviceRoot();
    SearchEngine engine;
    (void)engine.Init(passwords != nullptr, false, passwords);
    std::string error;
    std::u16string wide(pattern, pattern + std::char_traits<char>::length(pattern));
    if (!engine.Prepare(wide, true, error)) {
        state.SkipWithError(error.c_str());
        return;
    }

    double best = 1e9;
    PeakMemory peak;
    uint32_t notes = 0;
    for (auto _ : state) {
        TreeSearchContext context;
        context.engine = &engine;
        context.startPath = tree.root.DeviceRoot() + u"\\";
        context.rootLength = tree.root.DeviceRoot().size();
        peak.Start();
        auto start = std::chrono::steady_clock::now();
        TreeSearchResult result = RunTreeSearch(context);
        best = std::min(best, SecondsSince(start));
        peak.Stop();
        if (result != expected) {
            state.SkipWithError("unexpected walk result");
            return;
        }
        notes = context.notesSearched.load();
    }
    state.counters["notes"] = notes;
    ReportAgainstGrep(state, std::string(name) + ":", "walk", best,
        GrepSeconds(pattern, tree.root.HostRoot()), peak);
}

void BM_TreeWalkFindsNothing(benchmark::State& state)
{
    Walk(state, "BM_TreeWalkFindsNothing", PlainTree(), kNeverPattern, TreeSearchResult::NotFound);
}
BENCHMARK(BM_TreeWalkFindsNothing)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TreeWalkFindsLastNote(benchmark::State& state)
{
    Walk(state, "BM_TreeWalkFindsLastNote", PlainTree(), kLastPattern, TreeSearchResult::Found);
}
BENCHMARK(BM_TreeWalkFindsLastNote)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TreeWalkFindsNothingTenthEncrypted(benchmark::State& state)
{
    Walk(state, "BM_TreeWalkFindsNothingTenthEncrypted", MixedTree(), kNeverPattern,
        TreeSearchResult::NotFound);
}
BENCHMARK(BM_TreeWalkFindsNothingTenthEncrypted)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TreeWalkFindsLastNoteTenthEncrypted(benchmark::State& state)
{
    Walk(state, "BM_TreeWalkFindsLastNoteTenthEncrypted", MixedTree(), kLastPattern,
        TreeSearchResult::Found);
}
BENCHMARK(BM_TreeWalkFindsLastNoteTenthEncrypted)->Unit(benchmark::kMillisecond)->Iterations(5);

// With "Include encrypted memo": the tenth that is encrypted is decrypted and searched too
// (grep, which cannot, reads the cipher bytes instead). The password is asked once.
void BM_TreeWalkFindsNothingDecryptingTenth(benchmark::State& state)
{
    SetPasswordPromptHandler([](const PasswordRequest&, SecureWString& out) {
        out.Assign(u"bench");
        return true;
    });
    PasswordManager passwords;
    (void)passwords.Init(nullptr, nullptr, nullptr);
    Walk(state, "BM_TreeWalkFindsNothingDecryptingTenth", MixedTree(), kNeverPattern,
        TreeSearchResult::NotFound, &passwords);
    passwords.ForgetPassword();
    SetPasswordPromptHandler({});
}
BENCHMARK(BM_TreeWalkFindsNothingDecryptingTenth)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExpandDateFormat(benchmark::State& state)
{
    const std::u16string format = u"%y/%M/%d (%W) %h:%m:%s %a%n%f2 %F1";
    const std::u16string folder = u"Work\\Projects\\2004";
    std::u16string result;
    for (auto _ : state) {
        if (!ExpandDateFormat(format, std::u16string_view(folder), result)) {
            state.SkipWithError("expansion failed");
            return;
        }
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_ExpandDateFormat);

} // namespace

BENCHMARK_MAIN();
