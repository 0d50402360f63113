// SPDX-License-Identifier: GPL-3.0-or-later
// Symbolic links seen through the file services: marked as links, removed as links.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"

namespace {

// Sets up a folder link, a file link and a dangling link beside their targets, then checks how the
// file services describe, list and remove them. Queries report the target's attributes, size and
// time and add the reparse-point flag, and a dangling link counts as missing. Removal acts on the
// link and leaves the target alone. The outcome is checked on the host itself, with lstat for
// links, so it does not rest on the services being tested.
class FileSystemLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.WriteHostFile("target/inside.txt", "inside");
        env.WriteHostFile("file.txt", "file");
        Link("folder-link", env.HostRoot() + "/target");
        Link("file-link", env.HostRoot() + "/file.txt");
        // symlink does not look at its target, so a link to a missing file can be made.
        Link("dangling", env.HostRoot() + "/missing");
    }

    void Link(const std::string& name, const std::string& target)
    {
        ASSERT_EQ(symlink(target.c_str(), (env.HostRoot() + "/" + name).c_str()), 0);
    }
    bool LinkExists(const std::string& name) const
    {
        struct stat st;
        // lstat looks at the link itself; stat would follow it and call a dangling link absent.
        return lstat((env.HostRoot() + "/" + name).c_str(), &st) == 0;
    }
    std::u16string Dev(std::u16string_view name) const
    {
        return env.DeviceRoot() + u"\\" + std::u16string(name);
    }

    TestEnvironment env;
};

TEST_F(FileSystemLinkTest, Attributes_AreTheTargetsMarkedAsALink)
{
    struct Row
    {
        const char* name;
        std::u16string_view path;
        uint32_t expected;
    };
    // The reparse-point flag is added to the target's own attributes, so FILE_ATTRIBUTE_NORMAL
    // stays set beside it for a file.
    const Row rows[] = {
        { "LinkToFolder", u"folder-link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT },
        { "LinkToFile", u"file-link", FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_REPARSE_POINT },
        { "DanglingLinkIsNotThere", u"dangling", INVALID_FILE_ATTRIBUTES },
        { "PlainFolder", u"target", FILE_ATTRIBUTE_DIRECTORY },
        { "PlainFile", u"file.txt", FILE_ATTRIBUTE_NORMAL },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetFileAttributes(Dev(row.path)), row.expected);
    }
}

TEST_F(FileSystemLinkTest, RemoveDirectory_OnAFolderLinkRemovesTheLinkOnly)
{
    ASSERT_TRUE(RemoveDirectory(Dev(u"folder-link")));
    EXPECT_FALSE(LinkExists("folder-link"));
    // The file inside the target must survive, which shows that the link was not followed.
    EXPECT_EQ(env.ReadHostFile("target/inside.txt"), "inside");
}

TEST_F(FileSystemLinkTest, RemoveDirectory_OnAFileLinkFailsAndKeepsIt)
{
    EXPECT_FALSE(RemoveDirectory(Dev(u"file-link")));
    // A link to a file is refused with the same error as a plain file.
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_TRUE(LinkExists("file-link"));
    EXPECT_EQ(env.ReadHostFile("file.txt"), "file");
}

TEST_F(FileSystemLinkTest, Listing_MarksLinksAndLeavesOutDanglingOnes)
{
    std::vector<std::pair<std::u16string, uint32_t>> seen;
    FindData data;
    FindHandle find = FindFirstFile(env.DeviceRoot() + u"\\*.*", &data);
    ASSERT_TRUE(find.IsValid());
    do
        if (data.name != u"." && data.name != u"..")
            seen.emplace_back(data.name, data.attributes);
    while (FindNextFile(find, &data));
    // The comparison includes the order, so the listing must come sorted by name. "dangling" would
    // stand first and must not appear.
    const std::vector<std::pair<std::u16string, uint32_t>> expected = {
        { u"file-link", FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_REPARSE_POINT },
        { u"file.txt", FILE_ATTRIBUTE_NORMAL },
        { u"folder-link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT },
        { u"target", FILE_ATTRIBUTE_DIRECTORY },
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(FileSystemLinkTest, Listing_ReportsTheTargetsSizeAndTime)
{
    // One entry for the access time and one for the modification time, both far enough back that a
    // fresh file cannot match by chance.
    struct timespec times[2] = { { 1'000'000'000, 0 }, { 1'000'000'000, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, (env.HostRoot() + "/file.txt").c_str(), times, 0), 0);
    FindData link;
    FindHandle find = FindFirstFile(Dev(u"file-link"), &link);
    ASSERT_TRUE(find.IsValid());
    // "file" has 4 bytes; the size of the link itself would be the length of its target path.
    EXPECT_EQ(link.size, 4u);
    FindData file;
    find = FindFirstFile(Dev(u"file.txt"), &file);
    ASSERT_TRUE(find.IsValid());
    EXPECT_EQ(FileTimeToU64(link.lastWriteTime), FileTimeToU64(file.lastWriteTime));
    // File times count steps of 100 nanoseconds from 1601. The first number is the start of 1970
    // on that scale, and each second adds 10,000,000 steps.
    EXPECT_EQ(FileTimeToU64(file.lastWriteTime),
        116444736000000000ull + 1'000'000'000ull * 10'000'000ull);
}

} // namespace
