// SPDX-License-Identifier: GPL-3.0-or-later
// The caret file is written as a note is: staged beside it and renamed into place. A kill
// or a failing call at any point leaves the old or the new position, never an empty or
// short file, and a caret file with a second name or that is a link is treated as a note.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/FileFault.h"
#include "store/NoteFileNaming.h"
#include "store/StagingFiles.h"
#include "support/NoteStoreEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Saves a caret position over an older one, disturbs the save, and reads back which of the two the
// disk holds. Two tests first count the file calls of an undisturbed save, then repeat the save
// once per call, killing a forked child there or making the call fail. The other two give the
// caret file a second hard link or put a symlink in its place. The fault is armed only around the
// save itself, so reading the result back is not disturbed.
constexpr int kKilled = 77;
constexpr int32_t kOld = 11;
// Four different bytes, so a mix of old and new matches neither value: 04 03 written over 0b 00 00
// 00 would read as 0x0304.
constexpr int32_t kNew = 0x01020304;

class CaretFileTest : public ::testing::Test
{
protected:
    // A failed ASSERT leaves the test at once, possibly with a fault still armed; disarming here
    // keeps it from reaching the next test.
    void TearDown() override { DisarmFileFault(); }

    bool Save(int32_t position)
    {
        return store.Store().SaveCaretPos(NoteStoreEnvironment::NoteUri(u"memo.txt"), position);
    }
    // The position on disk, or -1 when the caret file is not five bytes of version 1.
    int32_t OnDisk()
    {
        std::string bytes = store.env.ReadHostFile("memo.txt.tdt");
        int32_t position = 0;
        // Size and version are checked on the raw bytes first, so a short file gives -1, which is
        // neither kOld nor kNew, whatever the loader makes of it.
        if (bytes.size() != 5 || bytes[0] != 1
            || !store.Store().LoadCaretPos(NoteStoreEnvironment::NoteUri(u"memo.txt"), position))
            return -1;
        return position;
    }
    std::string Outside() const { return store.env.HostDir() + "/elsewhere.tdt"; }

    NoteStoreEnvironment store;
};

TEST_F(CaretFileTest, KilledAtEveryFileCall_LeavesTheOldOrTheNewPosition)
{
    store.env.WriteHostFile("memo.txt", "memo\r\n");
    // The counted save must replace an existing caret file, as each trial below does, or the count
    // would belong to a different sequence of calls.
    ASSERT_TRUE(Save(kOld));
    ArmFileFault({});
    ASSERT_TRUE(Save(kNew));
    uint64_t calls = FileCallsCounted();
    DisarmFileFault();
    // Keeps the loop from passing without having tried anything.
    ASSERT_GT(calls, 2u);
    for (uint64_t k = 1; k <= calls; ++k) {
        ASSERT_TRUE(Save(kOld));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ArmFileFault({ kEveryFileCall, k, false, 0, kKilled });
            // _exit skips the exit handlers and buffered output inherited from the parent. Status
            // 0 or 1 means the save ran to its end, so the kill at call k never happened.
            _exit(Save(kNew) ? 0 : 1);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), kKilled) << "call " << k << " was never reached";
        // Read before the cleaning, so the position is judged as the kill left it.
        int32_t position = OnDisk();
        EXPECT_TRUE(position == kOld || position == kNew) << "killed at call " << k;
        (void)CleanStagingLeftovers(store.env.DeviceRoot());
        EXPECT_EQ(store.env.ListHost(), (std::vector<std::string> { "memo.txt", "memo.txt.tdt" }))
            << "a staged caret file left after the cleaning, killed at call " << k;
    }
    std::printf("caret file: killed at each of %llu file calls\n", (unsigned long long)calls);
}

TEST_F(CaretFileTest, FailingCallOnceOrFromThenOn_LeavesTheOldOrTheNewPosition)
{
    store.env.WriteHostFile("memo.txt", "memo\r\n");
    ASSERT_TRUE(Save(kOld));
    ArmFileFault({});
    ASSERT_TRUE(Save(kNew));
    uint64_t calls = FileCallsCounted();
    DisarmFileFault();
    for (int error : { ENOSPC, EIO, EACCES }) {
        for (bool persistent : { false, true }) {
            for (uint64_t k = 1; k <= calls; ++k) {
                ASSERT_TRUE(Save(kOld));
                ArmFileFault({ kEveryFileCall, k, persistent, error });
                bool saved = Save(kNew);
                DisarmFileFault();
                int32_t position = OnDisk();
                SCOPED_TRACE("call " + std::to_string(k) + " errno " + std::to_string(error)
                    + (persistent ? " from then on" : " once"));
                EXPECT_TRUE(position == kOld || position == kNew);
                // Checked one way only: a save reported as failed may still have put the new
                // position on disk.
                EXPECT_TRUE(!saved || position == kNew) << "reported saved, not written";
            }
        }
    }
    std::printf("caret file: %llu trials over %llu file calls\n", 6 * (unsigned long long)calls,
        (unsigned long long)calls);
}

TEST_F(CaretFileTest, HardLinkedCaretFile_OtherNameKeepsItsBytes)
{
    store.env.WriteHostFile("memo.txt", "memo\r\n");
    ASSERT_TRUE(Save(kOld));
    std::string ours = store.env.HostRoot() + "/memo.txt.tdt";
    // Both names now share one inode. Writing in place would change both, while renaming a new
    // file over ours leaves the other name its old bytes.
    ASSERT_EQ(::link(ours.c_str(), Outside().c_str()), 0);
    ASSERT_TRUE(Save(kNew));
    EXPECT_EQ(OnDisk(), kNew);
    EXPECT_EQ(fs::file_size(Outside()), 5u);
    static_assert(kOld == 11);
    // The length is passed because the literal holds zero bytes; without it the string would end
    // after two. Version 1 is followed by 11 (0x0b), lowest byte first.
    const std::string outside("\x01\x0b\0\0\0", 5);
    std::FILE* f = std::fopen(Outside().c_str(), "rb");
    char bytes[5] = {};
    ASSERT_EQ(std::fread(bytes, 1, 5, f), 5u);
    std::fclose(f);
    EXPECT_EQ(std::string(bytes, 5), outside) << "the other name was written through";
}

TEST_F(CaretFileTest, SymlinkedCaretFile_StaysALinkAndItsTargetTakesThePosition)
{
    store.env.WriteHostFile("memo.txt", "memo\r\n");
    ASSERT_TRUE(Save(kOld));
    std::string ours = store.env.HostRoot() + "/memo.txt.tdt";
    fs::rename(ours, Outside());
    // A rename straight onto this name would replace the link with a regular file, so the save has
    // to work on the link's target.
    fs::create_symlink(Outside(), ours);
    ASSERT_TRUE(Save(kNew));
    EXPECT_TRUE(fs::is_symlink(ours));
    EXPECT_EQ(OnDisk(), kNew);
    EXPECT_EQ(fs::file_size(Outside()), 5u);
}

} // namespace
