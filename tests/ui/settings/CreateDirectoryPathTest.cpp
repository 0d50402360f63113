// SPDX-License-Identifier: GPL-3.0-or-later
// Making a folder exist with its parents, on the real file system.
#include "ui/settings/CreateDirectoryPath.h"

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "support/TestEnvironment.h"

namespace {

// Checks that CreateDirectoryPath creates missing parents, accepts an existing folder, and fails
// with a specific last error when a file is in the way or the path is relative. Each test works
// below the root of its own TestEnvironment, passing device paths and checking through host paths.
class CreateDirectoryPathTest : public ::testing::Test
{
protected:
    TestEnvironment env;
};

TEST_F(CreateDirectoryPathTest, MissingParents_AreCreated)
{
    ASSERT_TRUE(CreateDirectoryPath(env.DeviceRoot() + u"\\one\\two\\three"));
    EXPECT_TRUE(env.HostExists("one/two/three"));
}

TEST_F(CreateDirectoryPathTest, ExistingFolder_IsAccepted)
{
    env.MakeHostDir("there");
    EXPECT_TRUE(CreateDirectoryPath(env.DeviceRoot() + u"\\there"));
}

// A file gives the same error whether it stands where a parent is needed or where the folder
// itself should be.
TEST_F(CreateDirectoryPathTest, FileInTheWay_FailsWithFileExists)
{
    env.WriteHostFile("file", "x");
    EXPECT_FALSE(CreateDirectoryPath(env.DeviceRoot() + u"\\file\\below"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(CreateDirectoryPath(env.DeviceRoot() + u"\\file"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST_F(CreateDirectoryPathTest, RelativePath_Fails)
{
    EXPECT_FALSE(CreateDirectoryPath(u"Notes"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    // For the empty path only the failure is checked, not the error code.
    EXPECT_FALSE(CreateDirectoryPath(u""));
}

} // namespace
