// SPDX-License-Identifier: GPL-3.0-or-later
// The store's transient files: staging files are private and locked while in use,
// leftovers of a killed write are wiped and removed when their folder is listed, a wipe
// happens out of sight, and a folder delete takes transient files with it but refuses
// what hides in a folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileState.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/DirList.h"
#include "store/NoteFileWriter.h"
#include "store/Repository.h"
#include "store/StagingFiles.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"

namespace {

using Names = std::vector<std::string>;

class StagingFilesTest : public ::testing::Test
{
protected:
    std::u16string Path(const std::string& relative) const
    {
        std::u16string path = store.env.DeviceRoot() + u"\\";
        for (char c : relative)
            path += c == '/' ? u'\\' : char16_t(c);
        return path;
    }

    mode_t HostMode(const std::string& relative) const
    {
        struct stat st
        {
        };
        EXPECT_EQ(stat((store.env.HostRoot() + "/" + relative).c_str(), &st), 0) << relative;
        return st.st_mode & 07777;
    }

    Names Listed(std::u16string_view folderURI, const std::string& folder)
    {
        DirList list;
        EXPECT_TRUE(list.Init(DirList::kWithHeadline, folderURI));
        EXPECT_TRUE(list.Scan(Path(folder) + u"*.*"));
        Names names;
        for (size_t i = 0; i < list.GetCount(); ++i)
            names.push_back(ToUtf8(std::u16string(list.GetFileName(i))) + "="
                + ToUtf8(std::u16string(list.GetHeadline(i))));
        return names;
    }

    static std::string ToUtf8(const std::u16string& text)
    {
        return std::string(text.begin(), text.end()); // ASCII names only
    }

    bool Decrypt(std::u16string_view path, URIOption& option)
    {
        option.flags = URIOption::kEncryption;
        option.isEncrypted = false;
        return store.Store().SetOption(NoteStoreEnvironment::NoteUri(path), option);
    }

    NoteStoreEnvironment store;
};

TEST_F(StagingFilesTest, Names_OursAndSyncToolsAreTold)
{
    for (std::u16string_view name :
        { u"Diary.txt.tmp", u"Diary.chi.3.tmp", u".vellu-copy-a1B2c3", u".vellu-wipe-Diary.txt" })
        EXPECT_TRUE(IsStagingFileName(name)) << ToUtf8(std::u16string(name));
    for (std::u16string_view name : { u"Diary.tmp", u"notes.doc.tmp", u"x.txt.a.tmp", u"x.txt" })
        EXPECT_FALSE(IsStagingFileName(name)) << ToUtf8(std::u16string(name));
    for (std::u16string_view name : { u".syncthing.Diary.txt.tmp", u"~syncthing~Diary.txt.tmp",
             u".Diary.txt.~1a2b", u"Diary.txt.!sync" })
        EXPECT_TRUE(IsSyncToolTempName(name)) << ToUtf8(std::u16string(name));
    for (std::u16string_view name :
        { u"Diary.sync-conflict-20261222-101010-ABCDEFG.txt", u"Diary (conflicted copy).txt" })
        EXPECT_FALSE(IsSyncToolTempName(name) || IsStagingFileName(name));
}

// A decrypt stages the plain text in a file nobody else may read; the finished note
// then has the ordinary permissions.
TEST_F(StagingFilesTest, Decrypt_StagesPlainTextPrivately)
{
    store.WriteEncryptedFile("Diary.chi", "Diary\r\nsecret", "pw");
    store.prompt.Answer(u"pw");
    std::vector<mode_t> seen;
    StoreFaultHook previous = SetStoreFaultHook([&](StoreStep step) {
        if (step == StoreStep::Place)
            seen.push_back(HostMode("Diary.txt.tmp"));
        return true;
    });
    URIOption option;
    ASSERT_TRUE(Decrypt(u"Diary.chi", option));
    SetStoreFaultHook(previous);
    EXPECT_EQ(seen, std::vector<mode_t> { 0600 });
    EXPECT_EQ(HostMode("Diary.txt"), mode_t(DefaultFileMode()));
    EXPECT_EQ(store.env.ListHost(), Names { "Diary.txt" });
}

// A save in place keeps the note's own permissions.
TEST_F(StagingFilesTest, SaveInPlace_KeepsThePermissionsOfTheNote)
{
    store.env.WriteHostFile("n.txt", "n\r\nold");
    ASSERT_EQ(chmod((store.env.HostRoot() + "/n.txt").c_str(), 0640), 0);
    NoteURI newURI;
    std::u16string headline;
    ASSERT_TRUE(store.Store().Update(
        NoteStoreEnvironment::NoteUri(u"n.txt"), u"n\r\nnew", newURI, headline));
    EXPECT_EQ(HostMode("n.txt"), mode_t(0640));
    EXPECT_EQ(store.env.ReadHostFile("n.txt"), "n\r\nnew");
}

// A kill during a decrypt left plain text behind: the next listing of the folder wipes
// and removes it, and never shows it.
TEST_F(StagingFilesTest, Listing_WipesAndRemovesLeftoversOfKilledWrites)
{
    store.env.WriteHostFile("d/Diary.txt.tmp", "Diary\r\nsecret");
    store.env.WriteHostFile("d/Diary.txt.2.tmp", "Diary\r\nsecret");
    store.env.WriteHostFile("d/.vellu-copy-Ab12Cd", "copy");
    store.env.WriteHostFile("d/Other.txt", "Other");
    EXPECT_EQ(Listed(u"vellu://default/d/", "d/"), Names { "Other.txt=Other" });
    EXPECT_EQ(store.env.ListHost("d"), Names { "Other.txt" });
}

// A staging file another process is writing right now is held locked: a listing
// leaves it alone.
TEST_F(StagingFilesTest, Listing_LeavesStagingFileOfLiveWriterAlone)
{
    store.env.WriteHostFile("Diary.txt.tmp", "being written");
    FileHandle writer = OpenFile(Path("Diary.txt.tmp"), GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_TRUE(TryLockFile(writer));
    EXPECT_TRUE(Listed(u"vellu://default/", "").empty());
    EXPECT_EQ(store.env.ReadHostFile("Diary.txt.tmp"), "being written");
    writer.Close();
    EXPECT_EQ(CleanStagingLeftovers(store.env.DeviceRoot()), 1u);
    EXPECT_FALSE(store.env.HostExists("Diary.txt.tmp"));
}

// Killed after the wipe and before the delete: the tree never shows a damaged twin,
// only the good new file; the zeroed file waits under a hidden name for the next listing.
TEST_F(StagingFilesTest, EncryptKilledDuringWipeLeavesNoDamagedTwinInSight)
{
    store.env.WriteHostFile("Diary.txt", "Diary\r\nsecret");
    store.prompt.Answer(u"pw");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        SetStoreFaultHook([](StoreStep step) {
            if (step == StoreStep::Remove)
                raise(SIGKILL);
            return true;
        });
        URIOption option(URIOption::kEncryption);
        option.isEncrypted = true;
        (void)Repository::Instance().SetOption(NoteStoreEnvironment::NoteUri(u"Diary.txt"), option);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(store.env.ListHost(), (Names { ".vellu-wipe-Diary.txt", "Diary.chi" }));
    EXPECT_EQ(store.env.ReadHostFile(".vellu-wipe-Diary.txt"), std::string(13, '\0'));
    EXPECT_EQ(store.ReadEncryptedFile("Diary.chi", "pw").View(), "Diary\r\nsecret");
    EXPECT_EQ(CleanStagingLeftovers(store.env.DeviceRoot()), 1u);
    EXPECT_EQ(store.env.ListHost(), Names { "Diary.chi" });
}

TEST_F(StagingFilesTest, DeleteFolder_TakesTransientFilesAlong)
{
    store.env.WriteHostFile("a/n.txt", "n");
    store.env.WriteHostFile("a/n.txt.tmp", "leftover");
    store.env.WriteHostFile("a/.vellu-copy-Ab12Cd", "copy");
    store.env.WriteHostFile("a/b/.syncthing.m.txt.tmp", "partial");
    store.env.WriteHostFile("a/b/~syncthing~m.txt.tmp", "partial");
    store.env.WriteHostFile("a/b/m.sync-conflict-20261222-101010-ABCDEFG.txt", "m");
    URIOption option;
    ASSERT_TRUE(store.Store().Delete(NoteStoreEnvironment::NoteUri(u"a/"), option));
    EXPECT_FALSE(store.env.HostExists("a"));
}

struct HiddenRow
{
    const char* name;
    const char* hiddenFile;
};

const HiddenRow kHiddenRows[] = {
    { "GitFolder", "a/.git/HEAD" },
    { "SyncthingMarker", "a/.stfolder/.keep" },
    { "HiddenFile", "a/b/.notes-index" },
};

class DeleteHiddenTest : public StagingFilesTest, public ::testing::WithParamInterface<HiddenRow>
{
};

// Hidden content is not ours to wipe: the whole delete is refused before any note goes.
TEST_P(DeleteHiddenTest, DeleteFolder_RefusedWithoutTouchingAnything)
{
    store.env.WriteHostFile("a/n.txt", "n");
    store.env.WriteHostFile("a/b/m.txt", "m");
    store.env.WriteHostFile(GetParam().hiddenFile, "theirs");
    URIOption option;
    EXPECT_FALSE(store.Store().Delete(NoteStoreEnvironment::NoteUri(u"a/"), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_FOLDER_HAS_OTHER_FILES);
    EXPECT_TRUE(store.env.HostExists("a/n.txt"));
    EXPECT_TRUE(store.env.HostExists("a/b/m.txt"));
    EXPECT_EQ(store.env.ReadHostFile(GetParam().hiddenFile), "theirs");
}

TEST_F(StagingFilesTest, DeleteFolder_HoldingOnlyHiddenEntriesIsRefused)
{
    store.env.WriteHostFile("a/.stfolder/.keep", "");
    URIOption option;
    EXPECT_FALSE(store.Store().Delete(NoteStoreEnvironment::NoteUri(u"a/"), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_FOLDER_HAS_OTHER_FILES);
    EXPECT_TRUE(store.env.HostExists("a/.stfolder/.keep"));
}

INSTANTIATE_TEST_SUITE_P(Entries, DeleteHiddenTest, ::testing::ValuesIn(kHiddenRows),
    [](const ::testing::TestParamInfo<HiddenRow>& row) { return std::string(row.param.name); });

// One damaged encrypted note neither hides its folder nor makes every later listing
// ask for the password again.
TEST_F(StagingFilesTest, Listing_DamagedEncryptedNoteIsListedByItsNameAlone)
{
    store.env.WriteHostFile("d/1234567890123456.chs", "BF01 but damaged");
    store.WriteEncryptedFile("d/6543210987654321.chs", "Good one\r\nbody", "pw");
    store.env.WriteHostFile("d/Plain.txt", "Plain");
    store.prompt.Answer(u"pw");
    Names expected { "1234567890123456.chs=1234567890123456.chs", "6543210987654321.chs=Good one",
        "Plain.txt=Plain" };
    EXPECT_EQ(Listed(u"vellu://default/d/", "d/"), expected);
    EXPECT_EQ(Listed(u"vellu://default/d/", "d/"), expected);
    EXPECT_EQ(store.prompt.CallCount(), 1);
}

} // namespace
