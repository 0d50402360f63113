// SPDX-License-Identifier: GPL-3.0-or-later
// What a killed run left below the root (a note moved aside half wiped, a staged save) is
// cleaned by the real vellu-cli wherever a command works, not only in the root folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/TestEnvironment.h"

namespace {

struct Row
{
    const char* name;
    std::vector<std::string> args;
    std::string input; // standard input (new)
    bool cleansDeep; // work/deep is a folder the command works in
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class CliLeftoverTest : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        env.WriteHostFile("work/plan.txt", "plan\r\nbuy milk\r\n");
        env.WriteHostFile("work/deep/x.txt", "x\r\nmilk\r\n");
        // A kill left these: the plain text of a note being wiped, and a staged save.
        for (const char* name : kLeftovers) {
            env.WriteHostFile(std::string("work/deep/") + name, "y\r\nplain secret\r\n");
            ASSERT_EQ(::chmod((env.HostRoot() + "/work/deep/" + name).c_str(), 0600), 0);
        }
    }
    static constexpr const char* kLeftovers[] = { ".vellu-wipe-y.txt", "y.txt.tmp" };

    TestEnvironment env;
};

TEST_P(CliLeftoverTest, CommandCleansTheFoldersItWorksIn)
{
    const Row& row = GetParam();
    std::vector<std::string> args { "--root", env.HostRoot() };
    args.insert(args.end(), row.args.begin(), row.args.end());
    CliResult result = RunCli(args, row.input);
    EXPECT_LE(result.status, 1) << result.err;
    for (const char* name : kLeftovers)
        EXPECT_EQ(env.HostExists(std::string("work/deep/") + name), !row.cleansDeep) << name;
    EXPECT_EQ(env.ReadHostFile("work/deep/x.txt"), "x\r\nmilk\r\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, CliLeftoverTest,
    ::testing::Values(Row { "LsRecursive", { "ls", "-R", "work" }, "", true },
        Row { "LsOfTheFolder", { "ls", "work/deep" }, "", true },
        Row { "LsOfAnotherFolder", { "ls", "work" }, "", false },
        Row { "Cat", { "cat", "work/deep/x.txt" }, "", true },
        Row { "GrepEverything", { "grep", "milk" }, "", true },
        Row { "GrepAFolder", { "grep", "milk", "work" }, "", true },
        Row { "Find", { "find", "milk" }, "", true },
        Row { "NewInTheFolder", { "new", "work/deep" }, "z\nnew\n", true }),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

} // namespace
