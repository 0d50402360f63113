// One window tree search (Ctrl+F from the root folder, forwards) as a whole process, for
// the whole-process comparisons of bench/compare.py: the same engine and walk the
// window's search runs on its worker, without the window around it.
//   bench_tree_search_probe ROOT PATTERN [-i]
// Prints the path where the search stopped; exits 0 found, 1 not found, 2 on failure.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/CodePage.h"
#include "platform/DevicePath.h"
#include "search/SearchEngine.h"
#include "search/TreeSearchWalk.h"
#include "settings/Property.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: bench_tree_search_probe ROOT PATTERN [-i]\n", stderr);
        return 2;
    }
    bool ignoreCase = argc > 3 && std::strcmp(argv[3], "-i") == 0;
    std::u16string root = FromHostPath(argv[1]);
    while (root.size() > 1 && root.back() == u'\\')
        root.pop_back();
    Property::Instance().rootFolder = root;

    SearchEngine engine;
    (void)engine.Init(false, false, nullptr);
    std::string error;
    if (!engine.Prepare(HostNameToWide(argv[2]), !ignoreCase, error)) {
        std::fprintf(stderr, "pattern: %s\n", error.c_str());
        return 2;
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
