// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"

namespace {

// Checks reading whole files by name from a folder that was opened once. FolderReader::Open turns
// a device path into a shared reader, or null on failure, and ReadWhole then fills a caller's
// buffer and optionally reports size and times. The tests compare these with what a lookup by full
// path says, and cover renamed folders, threads with a descriptor table of their own, and the
// limit on folders held open.
class FolderReaderTest : public testing::Test
{
protected:
    TestEnvironment env;

    std::shared_ptr<const FolderReader> OpenRoot() { return FolderReader::Open(env.DeviceRoot()); }
};

TEST_F(FolderReaderTest, ReadsFilesByName_WithWhatAListingReportsOfThem)
{
    // The length is given because the text holds a NUL: 10 + 2 + 6 + 1 + 11 = 30 bytes. Without it
    // the string would end after "second", at 18.
    env.WriteHostFile("note.txt", std::string("first line\r\nsecond\0after a NUL", 30));
    env.WriteHostFile("empty.txt", "");
    env.WriteHostFile("elsewhere/target.txt", "the target's text");
    ASSERT_EQ(::symlink((env.HostRoot() + "/elsewhere/target.txt").c_str(),
                  (env.HostRoot() + "/link.txt").c_str()),
        0);
    // A non-UTF-8 host name comes as escaped bytes and is opened under its own bytes.
    env.WriteHostFile("caf\xe9.txt", "latin-1 named");
    std::shared_ptr<const FolderReader> folder = OpenRoot();
    ASSERT_TRUE(folder);

    struct Case
    {
        std::u16string name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        { u"note.txt", std::string("first line\r\nsecond\0after a NUL", 30) },
        { u"empty.txt", "" },
        { u"link.txt", "the target's text" },
        { u"caf" + HostNameToWide("\xe9") + u".txt", "latin-1 named" },
    };
    SecureAString text;
    // The buffer starts out longer than the first file and is reused for every case, so leftovers
    // would show, most clearly for the empty file.
    text.Assign("an earlier, longer text that is overwritten");
    for (const Case& c : cases) {
        FolderReader::Details details;
        ASSERT_TRUE(folder->ReadWhole(c.name, text, &details)) << WideToHostName(c.name);
        EXPECT_EQ(std::string(text.View()), c.bytes) << WideToHostName(c.name);
        // The terminator must stand right after the counted length, even when the text has a NUL
        // inside it.
        EXPECT_EQ(text.CStr()[text.Length()], '\0');
        FindData listed;
        // Looks the same entry up by its path, as an independent source for the size and times.
        ASSERT_TRUE(GetEntryDetails(env.DeviceRoot() + u"\\" + c.name, &listed));
        EXPECT_EQ(details.size, listed.size) << WideToHostName(c.name);
        EXPECT_EQ(FileTimeToU64(details.lastWriteTime), FileTimeToU64(listed.lastWriteTime));
        EXPECT_EQ(FileTimeToU64(details.creationTime), FileTimeToU64(listed.creationTime));
    }
}

TEST_F(FolderReaderTest, RefusesWhatIsNotARegularFileThere)
{
    // A folder with a file's extension, so that the refusal must come from its kind and not its
    // name.
    env.MakeHostDir("sub.txt");
    ASSERT_EQ(::symlink("nowhere.txt", (env.HostRoot() + "/dangling.txt").c_str()), 0);
    std::shared_ptr<const FolderReader> folder = OpenRoot();
    ASSERT_TRUE(folder);
    SecureAString text;
    for (std::u16string_view name : { u"missing.txt", u"sub.txt", u"dangling.txt" })
        EXPECT_FALSE(folder->ReadWhole(name, text)) << WideToHostName(name);
    // A folder that cannot be opened gives a null pointer, which callers must check before
    // reading.
    EXPECT_FALSE(FolderReader::Open(env.DeviceRoot() + u"\\no such folder"));
}

TEST_F(FolderReaderTest, KeepsReadingTheFolderItOpened_AfterItIsRenamed)
{
    env.WriteHostFile("old/a.txt", "kept");
    std::shared_ptr<const FolderReader> folder = FolderReader::Open(env.DeviceRoot() + u"\\old");
    ASSERT_TRUE(folder);
    ASSERT_EQ(::rename((env.HostRoot() + "/old").c_str(), (env.HostRoot() + "/new").c_str()), 0);
    SecureAString text;
    // The path "old" no longer exists at this point, so the read can only succeed through the
    // folder already held open.
    ASSERT_TRUE(folder->ReadWhole(u"a.txt", text));
    EXPECT_EQ(std::string(text.View()), "kept");
}

// A reader thread with its own table reads folders opened elsewhere through its own
// descriptors; the process's descriptors stay as they were for everyone else.
TEST_F(FolderReaderTest, ThreadWithItsOwnTable_ReadsAndLeavesTheSharedTableAlone)
{
    // Both files have the same name and different texts, so a read from the wrong folder would be
    // noticed.
    env.WriteHostFile("a/one.txt", "first folder");
    env.WriteHostFile("b/one.txt", "second folder");
    std::shared_ptr<const FolderReader> a = FolderReader::Open(env.DeviceRoot() + u"\\a");
    std::shared_ptr<const FolderReader> b = FolderReader::Open(env.DeviceRoot() + u"\\b");
    ASSERT_TRUE(a && b);
    // Opened before the thread starts, to serve as a descriptor the process shares.
    int shared = ::open((env.HostRoot() + "/a/one.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(shared, 0);
    std::vector<std::string> read;
    // Both flags start with the opposite of the expected value, so they pass only if the thread
    // really sets them.
    bool own = false, sharedVisible = true;
    std::thread reader([&] {
        own = FolderReader::UsePrivateDescriptors();
        // F_GETFD fails with -1 when the number is not open in the calling thread's table.
        sharedVisible = ::fcntl(shared, F_GETFD) != -1;
        SecureAString text;
        // Goes back to the first folder after the second to show that switching does not mix them
        // up. A failed read leaves "-" in the results. The plain pointers stay valid because a and
        // b outlive the join.
        for (const auto* folder : { a.get(), b.get(), a.get() })
            read.push_back(folder->ReadWhole(u"one.txt", text) ? std::string(text.View()) : "-");
    });
    reader.join();
    EXPECT_TRUE(own);
    EXPECT_FALSE(sharedVisible);
    EXPECT_EQ(read, (std::vector<std::string> { "first folder", "second folder", "first folder" }));
    char byte = 0;
    // The descriptor still works here after the reader has ended: the first byte of "first folder"
    // is 'f'.
    EXPECT_EQ(::read(shared, &byte, 1), 1);
    EXPECT_EQ(byte, 'f');
    ::close(shared);
    SecureAString text;
    ASSERT_TRUE(b->ReadWhole(u"one.txt", text));
    EXPECT_EQ(std::string(text.View()), "second folder");
}

TEST_F(FolderReaderTest, HoldsABoundedNumberOpen_AndMoreOnceSomeAreReleased)
{
    std::vector<std::shared_ptr<const FolderReader>> held;
    // The loop ends at the first null reader. 1000 is only a ceiling for the test, and reaching it
    // would mean there is no bound.
    for (int i = 0; i < 1000; ++i) {
        std::shared_ptr<const FolderReader> folder = OpenRoot();
        if (!folder)
            break;
        held.push_back(std::move(folder));
    }
    EXPECT_GT(held.size(), 16u);
    EXPECT_LT(held.size(), 1000u);
    // Drops the only reference to the last reader, which must free a place for the next Open.
    held.pop_back();
    EXPECT_TRUE(OpenRoot());
}

} // namespace
