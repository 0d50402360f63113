// SPDX-License-Identifier: GPL-3.0-or-later
// vellu-cli over a tree holding a link loop: listings and folder encryption end and
// never go through the link.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TestEnvironment.h"

namespace {

class CliLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.WriteHostFile("work/plan.txt", "plan\r\nmilk\r\n");
        env.WriteHostFile("work/deep/x.txt", "x\r\n");
        // Two links back up: followed, they would make the walk grow without end.
        ASSERT_EQ(symlink(env.HostRoot().c_str(), (env.HostRoot() + "/work/up").c_str()), 0);
        ASSERT_EQ(symlink(env.HostRoot().c_str(), (env.HostRoot() + "/work/deep/up").c_str()), 0);
    }

    // Runs vellu-cli through the shell (the paths here hold no quotes); standard output
    // only, the password (when given) on descriptor 3.
    std::vector<std::string> Run(std::string args, int* status, const char* password = nullptr)
    {
        std::string command = "'";
        command.append(VELLU_CLI_PATH).append("' ");
        if (password) {
            std::string file = env.HostDir() + "/password";
            std::ofstream(file) << password << "\n";
            command += "--password-fd 3 ";
            args += " 3<'" + file + "'";
        }
        command += "--root '" + env.HostRoot() + "' " + args + " 2>/dev/null";
        std::vector<std::string> lines;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "cannot run " << command;
            return lines;
        }
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            lines.push_back(line);
        }
        int raw = pclose(pipe);
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return lines;
    }

    TestEnvironment env;
};

TEST_F(CliLinkTest, RecursiveListingShowsLinkedFoldersWithoutEnteringThem)
{
    int status = -1;
    std::vector<std::string> lines = Run("ls -R work", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines,
        (std::vector<std::string> { "work/deep/\tdeep", "work/deep/up/\tup", "work/deep/x.txt\tx",
            "work/up/\tup", "work/plan.txt\tplan" }));
}

TEST_F(CliLinkTest, FolderEncryptionReportsOnlyTheNotesInsideTheFolder)
{
    int status = -1;
    std::vector<std::string> lines = Run("encrypt work", &status, "s3cret");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, (std::vector<std::string> { "work/deep/x.chi", "work/plan.chi" }));
}

} // namespace
