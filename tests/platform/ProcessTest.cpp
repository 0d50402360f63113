// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "platform/DevicePath.h"
#include "platform/LastError.h"
#include "platform/Process.h"
#include "support/TestEnvironment.h"

namespace {

// The started program writes its arguments to a file; the test waits for it (bounded
// so that a broken start fails instead of hanging).
class ProcessTest : public testing::Test
{
protected:
    TestEnvironment env;

    void SetUp() override
    {
        std::string bin = env.HostDir() + "/bin";
        mkdir(bin.c_str(), 0755);
        WriteRecorder(bin + "/xdg-open");
        WriteRecorder(env.HostRoot() + "/editor");
        // The recorder's folder comes first so that its xdg-open is found before a real one. The
        // system folders stay because the script needs mv.
        std::string path = bin + ":/usr/bin:/bin";
        env.SetVariable("PATH", path.c_str());
    }

    // Writes a shell script that records its own path, the argument count and each argument, every
    // item followed by '|'. Started as /x/editor with the argument "a b" it leaves "/x/editor|1|a
    // b|". The output is written under a temporary name and then renamed, so a polling test never
    // reads half of it.
    void WriteRecorder(const std::string& path)
    {
        std::ofstream(path) << "#!/bin/sh\nprintf '%s|' \"$0\" \"$#\" \"$@\" > \"" << Output()
                            << ".tmp\"\nmv \"" << Output() << ".tmp\" \"" << Output() << "\"\n";
        // Without the execute bit the script could not be started.
        chmod(path.c_str(), 0755);
    }

    std::string Output() const { return env.HostDir() + "/args.txt"; }

    // Polls up to 500 times with 10 ms between tries, about 5 seconds. If no output appears it
    // returns a text that no expected value equals, so the comparison fails with a readable
    // message.
    std::string WaitForOutput() const
    {
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(Output());
            if (in) {
                std::string s(
                    (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                return s;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "<nothing ran>";
    }
};

TEST_F(ProcessTest, StartProcessPassesThePathAsOneArgumentWithoutAShell)
{
    // Holds spaces, quotes, a semicolon, a variable and backquotes. With a shell in between they
    // would be split or expanded; the recorder must see a count of 1 and the text unchanged, apart
    // from the device path becoming a host path.
    const std::u16string note = env.DeviceRoot() + u"\\a b; rm -rf $HOME `x` 'q'.txt";
    ASSERT_TRUE(StartProcess(env.DeviceRoot() + u"\\editor", note));
    EXPECT_EQ(WaitForOutput(),
        env.HostRoot() + "/editor|1|" + env.HostRoot() + "/a b; rm -rf $HOME `x` 'q'.txt|");
}

TEST_F(ProcessTest, StartProcessReportsAMissingProgram)
{
    EXPECT_FALSE(StartProcess(env.DeviceRoot() + u"\\no-such-program", u"x"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // An empty program name is refused too; only the failure is checked here, not the code.
    EXPECT_FALSE(StartProcess(u"", u"x"));
}

TEST_F(ProcessTest, OpenRunsXdgOpenOnTheHostPath)
{
    env.WriteHostFile("memo.txt", "x");
    ASSERT_TRUE(ShellExecute(u"open", env.DeviceRoot() + u"\\memo.txt"));
    EXPECT_EQ(WaitForOutput(), env.HostDir() + "/bin/xdg-open|1|" + env.HostRoot() + "/memo.txt|");
}

TEST_F(ProcessTest, ExploreOnAFileOpensItsFolder)
{
    env.WriteHostFile("dir/memo.txt", "x");
    ASSERT_TRUE(ShellExecute(u"explore", env.DeviceRoot() + u"\\dir\\memo.txt"));
    // The recorded argument is the folder "dir", without the file name.
    EXPECT_EQ(WaitForOutput(), env.HostDir() + "/bin/xdg-open|1|" + env.HostRoot() + "/dir|");
}

TEST_F(ProcessTest, ShellExecuteRefusesUnknownVerbsAndMissingPaths)
{
    // The path exists, so the refusal is due to the verb alone.
    EXPECT_FALSE(ShellExecute(u"print", env.DeviceRoot()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ShellExecute(u"open", env.DeviceRoot() + u"\\missing.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The descriptor table's size (FDSize) and the descriptors open in it.
size_t DescriptorTableSize()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // "FDSize:" is 7 characters long, so the number starts after them, and stoul skips the
    // whitespace in front of it. A line "FDSize: 256" gives 256; 0 means that no such line was
    // found.
    while (std::getline(status, line))
        if (line.rfind("FDSize:", 0) == 0)
            return size_t(std::stoul(line.substr(7)));
    return 0;
}

// Also counts the two dot entries and the descriptor used for reading the folder. That extra is
// the same on each call, so equal results mean an equal number of open descriptors.
size_t OpenDescriptors()
{
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// Grown in one step ahead of the threads, with nothing left open; never beyond the
// process's limit.
TEST(DescriptorTableTest, ReserveGrowsTheTableAndLeavesNothingOpen)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    size_t before = DescriptorTableSize();
    ASSERT_GT(before, 0u);
    // Four times the present size, for example 256 to 1024, so the table has to grow for the check
    // to pass.
    size_t wanted = before * 4;
    // With a lower limit the wanted size cannot be reached, so the test is skipped instead of
    // failing.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted)
        GTEST_SKIP() << "a descriptor limit of " << limit.rlim_cur;
    size_t open = OpenDescriptors();
    ReserveDescriptorTable(unsigned(wanted));
    // At least the wanted size, as the kernel may round the table up.
    EXPECT_GE(DescriptorTableSize(), wanted);
    EXPECT_EQ(OpenDescriptors(), open);
    // A count over the limit makes room up to the limit only.
    ReserveDescriptorTable(unsigned(-1));
    // The largest unsigned count must not leave descriptors behind either.
    EXPECT_EQ(OpenDescriptors(), open);
}

} // namespace
