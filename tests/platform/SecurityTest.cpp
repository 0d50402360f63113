// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/SecureString.h"
#include "platform/Security.h"

namespace {

class SecurityTest : public testing::Test
{
};

TEST_F(SecurityTest, DisableCoreDumpsTurnsOffDumpsAndCoreFiles)
{
    // In a child, so that the test process itself stays debuggable.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DisableCoreDumps();
        rlimit limit {};
        getrlimit(RLIMIT_CORE, &limit);
        // The hard limit must be 0 too, or the process could raise the soft one again. The child
        // reports the combined result as its exit code.
        _exit(prctl(PR_GET_DUMPABLE) == 0 && limit.rlim_cur == 0 && limit.rlim_max == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SecurityTest, SecureZeroClearsEveryByte)
{
    unsigned char buffer[64];
    for (unsigned char& b : buffer)
        b = 0xA5;
    SecureZero(buffer, sizeof buffer);
    for (unsigned char b : buffer)
        EXPECT_EQ(b, 0);
    SecureZero(nullptr, 10); // harmless
}

// Holders around the size from which their buffer is a mapping of its own: the kept
// bytes survive a move, grown room reads as zeros (also where bytes were before a
// shrink), and a mapped buffer is left out of core dumps.
TEST_F(SecurityTest, HoldersOfEverySizeKeepTheirBytesAndGrowZeroed)
{
    const size_t mib = size_t(1) << 20;
    for (size_t size : { mib, 4 * mib - 2, 4 * mib - 1, 4 * mib, 9 * mib }) {
        SCOPED_TRACE(size);
        SecureAString text;
        text.Assign(std::string(size / 2, 'k'));
        text.Resize(size);
        ASSERT_EQ(text.Length(), size);
        std::string_view view = text.View();
        EXPECT_EQ(view.find_first_not_of('k'), size / 2);
        EXPECT_EQ(view.find_first_not_of('\0', size / 2), std::string_view::npos);
        EXPECT_EQ(text.CStr()[size], '\0');
        // Shrunk and grown again within its room: the old bytes do not come back.
        text.Resize(10);
        text.Resize(size);
        EXPECT_EQ(text.View().find_first_not_of('\0', 10), std::string_view::npos);
        text.Append("tail");
        EXPECT_EQ(text.View().substr(size), "tail");
        EXPECT_EQ(text.View().substr(0, 10), "kkkkkkkkkk");
    }
    SecureAString big;
    big.Resize(8 * mib);
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(big.Data());
    std::string line;
    bool inside = false;
    bool found = false;
    while (std::getline(maps, line)) {
        uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(' ') < 30) {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            found = true;
            EXPECT_NE((line + " ").find(" dd "), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(SecurityTest, LockMemoryLocksOrSaysItCouldNot)
{
    static char page[4096];
    // The system may refuse the lock, for example because of a resource limit, so either answer
    // passes and only a lock that was obtained is undone.
    bool locked = LockMemory(page, sizeof page);
    if (locked)
        UnlockMemory(page, sizeof page);
    EXPECT_FALSE(LockMemory(nullptr, 16));
}

} // namespace
