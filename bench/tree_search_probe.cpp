// SPDX-License-Identifier: GPL-3.0-or-later
// One window tree search (Ctrl+F from the root folder, forwards) as a whole process, for
// the whole-process comparisons of bench/compare.py: the same engine and walk the
// window's search runs on its worker, without the window around it.
//   bench_tree_search_probe ROOT PATTERN [-i] [--password-fd N] [--searches N]
// With a password (one line read from descriptor N) the encrypted notes take part, as
// when the window holds it. --searches runs the search N times, as N searches of one
// session (the XC01 key is derived by the first).
// Prints the path where the search stopped; exits 0 found, 1 not found, 2 on failure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypt/PasswordManager.h"
#include "crypt/Sodium.h"
#include "platform/CodePage.h"
#include "platform/DevicePath.h"
#include "platform/Process.h"
#include "search/SearchEngine.h"
#include "search/TreeSearchWalk.h"
#include "settings/Property.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: bench_tree_search_probe ROOT PATTERN [-i] [--password-fd N]\n", stderr);
        return 2;
    }
    (void)StartSodium();
    // As the window does at its start.
    ReserveDescriptorTable(1024);
    bool ignoreCase = false;
    int searches = 1;
    std::string passwordLine;
    const char* password = nullptr;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "-i") == 0) {
            ignoreCase = true;
        } else if (std::strcmp(argv[i], "--searches") == 0 && i + 1 < argc) {
            searches = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--password-fd") == 0 && i + 1 < argc) {
            std::FILE* in = fdopen(std::atoi(argv[++i]), "r");
            char line[256] = {};
            if (!in || !std::fgets(line, sizeof line, in)) {
                std::fputs("cannot read the password\n", stderr);
                return 2;
            }
            passwordLine = line;
            while (!passwordLine.empty()
                && (passwordLine.back() == '\n' || passwordLine.back() == '\r'))
                passwordLine.pop_back();
            password = passwordLine.c_str();
        }
    }
    std::u16string root = FromHostPath(argv[1]);
    while (root.size() > 1 && root.back() == u'\\')
        root.pop_back();
    Property::Instance().rootFolder = root;

    PasswordManager passwords;
    (void)passwords.Init(nullptr, nullptr, nullptr);
    if (password && !passwords.HoldPassword(password)) {
        std::fputs("cannot hold the password\n", stderr);
        return 2;
    }
    SearchEngine engine;
    (void)engine.Init(password != nullptr, false, password ? &passwords : nullptr);
    std::string error;
    if (!engine.Prepare(HostNameToWide(argv[2]), !ignoreCase, error)) {
        std::fprintf(stderr, "pattern: %s\n", error.c_str());
        return 2;
    }
    for (int i = 1; i < searches; ++i) {
        TreeSearchContext earlier;
        earlier.engine = &engine;
        earlier.forward = true;
        earlier.startPath = root + u"\\";
        earlier.rootLength = root.size();
        (void)RunTreeSearch(earlier);
    }
    TreeSearchContext context;
    context.engine = &engine;
    context.forward = true;
    context.startPath = root + u"\\";
    context.rootLength = root.size();
    switch (RunTreeSearch(context)) {
    case TreeSearchResult::Found:
        std::printf("%s\n", WideToHostName(context.StopRelativePath()).c_str());
        return 0;
    case TreeSearchResult::NotFound:
        return 1;
    default:
        std::fprintf(stderr, "failed: error %u\n", unsigned(context.errorCode));
        return 2;
    }
}
