// SPDX-License-Identifier: GPL-3.0-or-later
// vellu-cli find (the live filter's matching and run, from the terminal) against
// rg -i -F -l doing the same work (the notes holding every word: for two words, rg for
// the first piped through xargs to rg for the second) over the same generated trees,
// whole processes, interleaved run by run. Prints the medians of the time to the first match and to
// the whole list, rg's median, the ratio and the peak resident size, with MISSED after a target
// that is not met:
//   10,000 notes:  the whole list within 100 ms;
//   100,000 notes: the first match within 100 ms, the whole list within rg's time.
//   bench_live_filter [PATH-TO-vellu-cli] [NOTES...]     (default: 10000 100000)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "store/File.h"
#include "support/GrepComparison.h"
#include "support/NoteTreeGenerator.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 9;
constexpr double kCompleteTargetSmall = 0.100;
constexpr double kFirstTargetLarge = 0.100;
constexpr double kRatioTargetLarge = 1.0;
// Notes holding the rare word, spread evenly over the walk.
constexpr size_t kRareEvery = 1000;
constexpr const char* kRareWord = "kumquat";

struct Timing
{
    double first = -1; // seconds to the first byte of output (-1: no output)
    double all = -1; // seconds to the end of the process
    long peakKb = 0;
    bool ok = false;
};

// One whole run of the command with its output drained through a pipe.
Timing RunOnce(const std::vector<std::string>& argv)
{
    Timing timing;
    int out[2];
    if (::pipe(out) != 0)
        return timing;
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Clock::time_point start = Clock::now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return timing;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (timing.first < 0)
            timing.first = std::chrono::duration<double>(Clock::now() - start).count();
    }
    ::close(out[0]);
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    timing.all = std::chrono::duration<double>(Clock::now() - start).count();
    timing.peakKb = usage.ru_maxrss;
    timing.ok = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    return timing;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Query
{
    std::string label;
    std::vector<std::string> words;
};

bool AddRareNotes(const TemporaryRoot& root, const NoteTree& tree)
{
    for (size_t i = kRareEvery / 2; i < tree.notes.size(); i += kRareEvery) {
        std::u16string path = root.DeviceRoot() + u"\\" + tree.notes[i];
        path.resize(path.size() - 4);
        path += u" rare.txt";
        std::string text = std::string("Rare note\r\nthe ") + kRareWord + " season\r\n";
        File file;
        if (!file.Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS)
            || !file.Write(text.data(), uint32_t(text.size())))
            return false;
    }
    return true;
}

// Returns false when a target was missed.
bool BenchTree(const std::string& cli, size_t notes)
{
    TemporaryRoot root;
    NoteTreeSpec shape;
    shape.noteCount = notes;
    shape.topFolders = notes >= 50000 ? 20 : 10;
    shape.subfoldersEach = notes >= 50000 ? 25 : 10;
    NoteTree tree;
    std::fprintf(stderr, "generating %zu notes...\n", notes);
    if (!GenerateNoteTree(root.DeviceRoot(), shape, &tree) || !AddRareNotes(root, tree)) {
        std::fprintf(stderr, "cannot generate the note tree\n");
        std::exit(2);
    }
    const size_t noteCount = tree.notes.size() + tree.notes.size() / kRareEvery;
    const size_t textMb = tree.totalBytes >> 20;
    // A spawned child starts with this process's resident size as its peak: keep it small.
    std::vector<std::u16string>().swap(tree.notes);
    setenv("XDG_CONFIG_HOME", (root.HostRoot() + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root.HostRoot() + "/.data").c_str(), 1);

    const std::vector<Query> queries = {
        { "common word", { "invoice" } },
        { "rare word", { kRareWord } },
        { "absent word", { "zebra" } },
        { "two words", { "urgent", "repair" } },
    };
    const bool small = notes <= 10000;
    std::printf("\n%zu notes (%zu MB of text), %d interleaved runs each, medians; peak sizes\n"
                "include this process's own %ld KB, which a spawned child starts from\n",
        noteCount, textMb, kRuns, ReadStatusKb("VmRSS:"));
    std::printf("%-12s %-16s %10s %10s %12s %7s %9s %9s  %s\n", "query", "words", "first ms",
        "all ms", "rg -i -F -l", "ratio", "peak KB", "rg KB", "target");
    bool allMet = true;
    for (const Query& query : queries) {
        std::vector<std::string> vellu = { cli, "--root", root.HostRoot(), "find" };
        // The same work: the notes holding every word, one rg per further word over the
        // notes the one before listed (the words are plain letters).
        std::string pipeline = "rg -i -F -l -e " + query.words[0] + " \"$0\"";
        std::string words;
        for (const std::string& word : query.words) {
            vellu.push_back(word);
            if (!words.empty())
                pipeline += " | xargs -r -d '\\n' rg -i -F -l -e " + word;
            words += (words.empty() ? "" : " ") + word;
        }
        std::vector<std::string> rg = { "sh", "-c", pipeline, root.HostRoot() };
        // Warm the page cache for both.
        (void)RunOnce(vellu);
        (void)RunOnce(rg);
        std::vector<double> firsts, alls, rgs;
        long peak = 0, rgPeak = 0;
        for (int i = 0; i < kRuns; ++i) {
            Timing v = RunOnce(vellu);
            Timing r = RunOnce(rg);
            if (!v.ok || !r.ok) {
                std::fprintf(stderr, "a command failed (%s)\n", v.ok ? "rg" : "vellu-cli");
                std::exit(2);
            }
            if (v.first >= 0)
                firsts.push_back(v.first);
            alls.push_back(v.all);
            rgs.push_back(r.all);
            peak = std::max(peak, v.peakKb);
            rgPeak = std::max(rgPeak, r.peakKb);
        }
        double first = Median(firsts), all = Median(alls), rgAll = Median(rgs);
        double ratio = all / rgAll;
        std::string verdict;
        if (small) {
            bool met = all <= kCompleteTargetSmall;
            verdict = std::string("all <= 100 ms ") + (met ? "ok" : "MISSED");
            allMet = allMet && met;
        } else {
            bool firstMet = first < 0 || first <= kFirstTargetLarge;
            bool ratioMet = ratio <= kRatioTargetLarge;
            verdict = std::string("first <= 100 ms ")
                + (first < 0       ? "n/a"
                        : firstMet ? "ok"
                                   : "MISSED")
                + ", all <= rg " + (ratioMet ? "ok" : "MISSED");
            allMet = allMet && firstMet && ratioMet;
        }
        char firstText[32];
        if (first < 0)
            std::snprintf(firstText, sizeof firstText, "-");
        else
            std::snprintf(firstText, sizeof firstText, "%.1f", first * 1000);
        std::printf("%-12s %-16s %10s %10.1f %12.1f %7.2f %9ld %9ld  %s\n", query.label.c_str(),
            words.c_str(), firstText, all * 1000, rgAll * 1000, ratio, peak, rgPeak,
            verdict.c_str());
        std::fflush(stdout);
    }
    return allMet;
}

} // namespace

int main(int argc, char** argv)
{
    std::string cli = argc > 1 ? argv[1] : VELLU_CLI_BENCH_PATH;
    std::vector<size_t> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(size_t(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = { 10000, 100000 };
    std::printf("vellu-cli find WORDS against rg -i -F -l -e WORD (two words: rg for the first,\n"
                "then rg for the second over the notes it listed: both list the notes holding "
                "both)\n");
    bool met = true;
    for (size_t notes : sizes)
        met = BenchTree(cli, notes) && met;
    return met ? 0 : 1;
}
