// SPDX-License-Identifier: GPL-3.0-or-later
// Folders nested deeper than the system's longest path: what cannot be reached is
// reported, never taken for an empty folder or a success.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/LastError.h"
#include "store/DirList.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFManager.h"
#include "vfolder/VFStore.h"

namespace {

// Builds a chain of nested folders with one note at the top and one at the bottom, then lets a
// listing, a folder encryption and a search folder run into the part that no full path can name.
// The two recursive operations must still handle top.txt and tell separately that something was
// missed. SetUp repeats the build for every test.
constexpr int kDepth = 400; // 400 x 11 bytes is beyond PATH_MAX (4096)

class LongPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.env.WriteHostFile("top.txt", "top\r\nneedle\r\n");
        // Made relative to each folder in turn, as no full path can name the bottom.
        int fd = ::open(store.env.HostRoot().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < kDepth; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "folder%04d", i);
            ASSERT_EQ(::mkdirat(fd, name, 0755), 0);
            // Opens the next folder before closing the current one, so at most two descriptors are
            // open however deep the chain gets.
            int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY);
            ::close(fd);
            ASSERT_GE(next, 0);
            fd = next;
        }
        int note = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(note, 0);
        ASSERT_EQ(::write(note, "deep\r\nneedle\r\n", 14), 14);
        ::close(note);
        ::close(fd);
    }

    NoteStoreEnvironment store;
};

TEST_F(LongPathTest, ListingAFolderBeyondTheLimit_FailsWithTheReason)
{
    std::u16string relative;
    for (int i = 0; i < kDepth; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "folder%04d\\", i);
        // Takes 11 characters, six letters, four digits and the backslash, and leaves out the NUL;
        // 400 of them make 4400.
        relative.append(name, name + 11);
    }
    DirList list;
    ASSERT_TRUE(list.Init(0));
    EXPECT_FALSE(list.Scan(store.env.DeviceRoot() + u"\\" + relative + u"*.*"));
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(LongPathTest, EncryptingEverything_ReportsTheNotesItCouldNotReach)
{
    store.prompt.Answer(u"pw");
    URIOption option(URIOption::kEncryption);
    option.isEncrypted = true;
    // False does not mean that nothing was done: top.txt has already become top.chi, and the error
    // code tells of a partial result.
    EXPECT_FALSE(store.Store().SetOption(NoteStoreEnvironment::NoteUri(u""), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_SOME_NOTES_FAILED);
    EXPECT_TRUE(store.env.HostExists("top.chi"));
}

TEST_F(LongPathTest, VirtualFolder_ListsWhatItReachesAndReportsTheRest)
{
    VFManager manager;
    ASSERT_TRUE(manager.Init());
    VFolderDef* grep = manager.CreateGrepFolder(u"", u"needle", false, false, false, false);
    ASSERT_NE(grep, nullptr);
    // The run counts as a success although the bottom was not reached; callers have to look at
    // Unreadable() to learn that the single result is incomplete.
    ASSERT_TRUE(RunPipeline(*grep->head));
    ASSERT_EQ(grep->store->GetCount(), 1u);
    EXPECT_EQ(grep->store->Results()[0]->note->GetMemoPath(), u"top.txt");
    EXPECT_FALSE(grep->store->Unreadable().empty());
}

} // namespace
