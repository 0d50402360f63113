// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TrashHome.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Gives the tests of one process a private home with a trash folder, and reads back the info files
// found there. The home is made once, on the first call to UseProcessTrash, and removed when the
// process exits, while its trash is emptied on each call. A test therefore calls UseProcessTrash
// first and hands the path it returns to TrashInfoTexts.
std::string MakeProcessHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vellu-trash-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    // std::atexit takes a plain function pointer, so the handler cannot capture the path and reads
    // it from this static. Being constructed before the handler is registered, the string is
    // destroyed only after the handler has run.
    static std::string removeAtExit;
    removeAtExit = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removeAtExit, ignored);
    });
    return pattern;
}

} // namespace

std::string UseProcessTrash(TestEnvironment& env)
{
    static const std::string home = MakeProcessHome();
    env.SetVariable("HOME", home.c_str());
    env.SetVariable("XDG_DATA_HOME", (home + "/data").c_str());
    std::string trash = home + "/data/Trash";
    std::error_code ignored;
    std::filesystem::remove_all(trash, ignored);
    return trash;
}

std::vector<std::string> TrashInfoTexts(const std::string& trash)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(trash + "/info", error))
        names.push_back(entry.path().string());
    // Directory iteration has no fixed order; sorting the paths lets a test compare the texts by
    // position.
    std::sort(names.begin(), names.end());
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        std::ifstream file(name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        texts.push_back(text.str());
    }
    return texts;
}
