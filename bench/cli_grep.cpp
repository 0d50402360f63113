// vellu-cli grep -l against grep -rlE and rg -l -j1 over the same generated 10,000-note
// tree, whole processes included. Prints the median wall time of each and the ratios.
//   bench_cli_grep [PATH-TO-vellu-cli]
// Target: vellu-cli at most 1.5 times grep -rlE.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/NoteTreeGenerator.h"

extern char** environ;

namespace {

constexpr int kRuns = 7;

// Median wall time of `runs` runs of the command, output discarded; negative when the
// program is not there or fails (exit status above 1).
double MedianSeconds(std::vector<std::string> argv, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
            return -1;
        times.push_back(std::chrono::duration<double>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::string cli = argc > 1 ? argv[1] : VELLU_CLI_BENCH_PATH;
    TemporaryRoot root;
    NoteTreeSpec shape;
    if (!GenerateNoteTree(root.DeviceRoot(), shape, nullptr)) {
        std::fprintf(stderr, "cannot generate the note tree\n");
        return 1;
    }
    // The companion reads its settings from a registry of its own for this run.
    std::string config = root.HostRoot() + "/.config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", (root.HostRoot() + "/.data").c_str(), 1);

    const std::string pattern = "shopping (milk|bread)|budget review";
    // Warm the page cache so that every tool reads the same cached files.
    (void)MedianSeconds({ "grep", "-rlE", pattern, root.HostRoot() }, 1);

    double vellu = MedianSeconds({ cli, "--root", root.HostRoot(), "grep", "-l", pattern }, kRuns);
    double grep = MedianSeconds({ "grep", "-rlE", pattern, root.HostRoot() }, kRuns);
    double rg = MedianSeconds({ "rg", "-l", "-j1", pattern, root.HostRoot() }, kRuns);

    std::printf("tree: %zu notes, pattern \"%s\"\n", shape.noteCount, pattern.c_str());
    std::printf("vellu-cli grep -l : %8.1f ms\n", vellu * 1000);
    std::printf("grep -rlE         : %8.1f ms\n", grep * 1000);
    if (rg >= 0)
        std::printf("rg -l -j1         : %8.1f ms\n", rg * 1000);
    else
        std::printf("rg -l -j1         : not available\n");
    if (vellu < 0 || grep <= 0) {
        std::fprintf(stderr, "a command failed\n");
        return 1;
    }
    std::printf("ratio vellu-cli / grep : %.2f (target <= 1.50)\n", vellu / grep);
    if (rg > 0)
        std::printf("ratio vellu-cli / rg   : %.2f\n", vellu / rg);
    return 0;
}
