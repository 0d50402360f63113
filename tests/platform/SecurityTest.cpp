// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST_F(SecurityTest, LockMemoryLocksOrSaysItCouldNot)
{
    static char page[4096];
    bool locked = LockMemory(page, sizeof page);
    if (locked)
        UnlockMemory(page, sizeof page);
    EXPECT_FALSE(LockMemory(nullptr, 16));
}

} // namespace
