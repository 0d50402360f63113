// SPDX-License-Identifier: GPL-3.0-or-later
// Notes that other programs share: a name another writer takes at the same moment, a
// note with a second name (hard link), a note that is a symbolic link, a FIFO named like
// a note, and the hidden file a wipe works on when the process is killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/DevicePath.h"
#include "platform/FileFault.h"
#include "platform/FileSystem.h"
#include "store/DirList.h"
#include "store/MemoNote.h"
#include "store/NoteFileNaming.h"
#include "store/NoteFileWriter.h"
#include "store/StagingFiles.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class SharedFilesTest : public ::testing::Test
{
protected:
    static NoteURI U(std::u16string_view path) { return NoteStoreEnvironment::NoteUri(path); }

    void SetUp() override
    {
        store.RegisterFingerprint("pw");
        (void)store.passwords.HoldPassword("pw");
    }

    bool SetEncryption(std::u16string_view path, bool encrypt, URIOption& option)
    {
        option.flags = URIOption::kEncryption;
        option.isEncrypted = encrypt;
        return store.Store().SetOption(U(path), option);
    }

    // A file outside the root, in the test's own folder.
    std::string Outside(const std::string& name) const { return store.env.HostDir() + "/" + name; }
    static std::string ReadFile(const std::string& hostPath)
    {
        std::string text;
        std::FILE* f = std::fopen(hostPath.c_str(), "rb");
        char buffer[4096];
        size_t n;
        while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        if (f)
            std::fclose(f);
        return text;
    }

    // Makes the hook create `hostPath` with `text` just before the store places a file,
    // once: another program taking the name between the look and the claim.
    void TakeNameAtPlacement(const std::string& relToRoot, const std::string& text)
    {
        std::string path = store.env.HostRoot() + "/" + relToRoot;
        m_previous = SetStoreFaultHook([path, text, done = false](StoreStep step) mutable {
            if (step == StoreStep::Place && !done) {
                done = true;
                std::FILE* f = std::fopen(path.c_str(), "wb");
                std::fwrite(text.data(), 1, text.size(), f);
                std::fclose(f);
            }
            return true;
        });
    }
    void TearDown() override { SetStoreFaultHook(m_previous); }

    NoteStoreEnvironment store;
    StoreFaultHook m_previous;
};

TEST_F(SharedFilesTest, NewNoteWhoseNameIsTakenMeanwhile_TakesTheNextNumber)
{
    store.env.MakeHostDir("F");
    UniqueFileName name;
    ASSERT_TRUE(GetUniqueFileName(store.env.DeviceRoot(), u"F\\", u"Shared", u".txt", name));
    TakeNameAtPlacement("F/Shared.txt", "Shared\r\nwritten by someone else\r\n");
    NoteURI uri;
    NoteURI placed;
    std::u16string headline;
    ASSERT_TRUE(uri.InitByNotePath(name.relativePath));
    ASSERT_TRUE(store.Store().Update(uri, u"Shared\r\nmine\r\n", placed, headline));
    EXPECT_EQ(placed.GetFullURI(), u"vellu://default/F/Shared(1).txt");
    EXPECT_EQ(headline, u"Shared(1)");
    EXPECT_EQ(store.env.ReadHostFile("F/Shared.txt"), "Shared\r\nwritten by someone else\r\n");
    EXPECT_EQ(store.env.ReadHostFile("F/Shared(1).txt"), "Shared\r\nmine\r\n");
}

TEST_F(SharedFilesTest, SaveUnderNewNameAndEncryptAndDecrypt_NeverReplaceANameTakenMeanwhile)
{
    struct Row
    {
        const char* start; // the note, relative to the root
        const char* taken; // the name someone else takes at the placement
        const char* expected; // where the note goes
    };
    for (Row row : { Row { "a.txt", "Renamed.txt", "Renamed(1).txt" },
             Row { "b.txt", "b.chi", "b(1).chi" }, Row { "c.chi", "c.txt", "c(1).txt" } }) {
        std::string start = row.start;
        std::string text = start.substr(0, 1) + "\r\nbody\r\n";
        if (start.ends_with(".chi"))
            store.WriteEncryptedFile(start, text, "pw");
        else
            store.env.WriteHostFile(start, text);
        TakeNameAtPlacement(row.taken, "someone else's\r\n");
        std::u16string path(start.begin(), start.end());
        if (start == "a.txt") {
            NoteURI placed;
            std::u16string headline;
            ASSERT_TRUE(store.Store().Update(U(path), u"Renamed\r\nbody\r\n", placed, headline));
        } else {
            URIOption option;
            ASSERT_TRUE(SetEncryption(path, start.ends_with(".txt"), option)) << start;
        }
        SetStoreFaultHook(m_previous);
        EXPECT_EQ(store.env.ReadHostFile(row.taken), "someone else's\r\n") << start;
        EXPECT_TRUE(store.env.HostExists(row.expected)) << start;
        EXPECT_FALSE(store.env.HostExists(start)) << start;
    }
}

TEST_F(SharedFilesTest, NoteWithASecondName_EncryptAndDeleteRemoveOnlyOurNameAndSaySo)
{
    const std::string text = "Report\r\nquarterly numbers\r\n";
    for (bool encrypt : { true, false }) {
        std::string elsewhere = Outside(encrypt ? "report-e.txt" : "report-d.txt");
        std::FILE* f = std::fopen(elsewhere.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ASSERT_EQ(::link(elsewhere.c_str(), (store.env.HostRoot() + "/Report.txt").c_str()), 0);
        URIOption option;
        if (encrypt) {
            ASSERT_TRUE(SetEncryption(u"Report.txt", true, option));
            EXPECT_EQ(store.ReadEncryptedFile("Report.chi", "pw").View(), text);
            fs::remove(store.env.HostRoot() + "/Report.chi");
        } else {
            ASSERT_TRUE(store.Store().Delete(U(u"Report.txt"), option));
        }
        EXPECT_EQ(option.textKeptElsewhere, 1u);
        EXPECT_FALSE(store.env.HostExists("Report.txt"));
        EXPECT_EQ(ReadFile(elsewhere), text) << (encrypt ? "encrypt" : "delete");
    }
}

TEST_F(SharedFilesTest, NoteThatIsASymbolicLink_SaveReplacesTheTargetAndKeepsTheLink)
{
    std::string target = Outside("target.txt");
    std::FILE* f = std::fopen(target.c_str(), "wb");
    std::fputs("Linked\r\nold\r\n", f);
    std::fclose(f);
    ::chmod(target.c_str(), 0640);
    std::string link = store.env.HostRoot() + "/Linked.txt";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    NoteURI placed;
    std::u16string headline;
    ASSERT_TRUE(store.Store().Update(U(u"Linked.txt"), u"Linked\r\nnew\r\n", placed, headline));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "Linked\r\nnew\r\n");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Staged beside the target, and nothing of ours left there.
    EXPECT_EQ(fs::exists(target + ".tmp"), false);
}

TEST_F(SharedFilesTest, FifoNamedLikeANote_IsNeverListedOpenedOrEncrypted)
{
    store.env.WriteHostFile("P/real.txt", "real\r\n");
    std::string fifo = store.env.HostRoot() + "/P/pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening returns at once: nobody writes to the FIFO.
    FileHandle file = OpenFile(FromHostPath(fifo), GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_FALSE(file.IsValid());
    DirList list;
    ASSERT_TRUE(list.Init(0));
    ASSERT_TRUE(list.Scan(store.env.DeviceRoot() + u"\\P\\*.*"));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetFileName(0), u"real.txt");
    URIOption option;
    ASSERT_TRUE(SetEncryption(u"P/", true, option));
    EXPECT_EQ(store.env.ListHost("P"), (Names { "pipe.txt", "real.chi" }));
}

// The file a wipe works on is private before it is moved aside, so that a kill during
// the wipe leaves no plain text readable by others; the next cleaning removes it.
TEST_F(SharedFilesTest, KilledDuringTheWipe_HiddenFileIsPrivateAndCleanedLater)
{
    const std::string text = "Secret\r\nplain text\r\n";
    store.env.WriteHostFile("Secret.txt", text);
    ::chmod((store.env.HostRoot() + "/Secret.txt").c_str(), 0644);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Ends at the first block of zeros, after the file moved aside.
        ArmFileFault({ FileCallBit(FileCall::Write), 1, false, 0, 77 });
        _exit(WipeAndDeleteFile(store.env.DeviceRoot() + u"\\Secret.txt") ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 77);
    EXPECT_EQ(store.env.ListHost(), Names { ".vellu-wipe-Secret.txt" });
    struct stat st;
    ASSERT_EQ(::stat((store.env.HostRoot() + "/.vellu-wipe-Secret.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(CleanStagingLeftovers(store.env.DeviceRoot()), 1u);
    EXPECT_EQ(store.env.ListHost(), Names {});
}

// A wipe whose zeros cannot be made durable never puts the file back under the note's
// name: the encrypted copy is the note, the half-wiped file stays hidden for cleaning.
// Every flush after the encrypted copy's placement fails in turn.
TEST_F(SharedFilesTest, FlushFailsAfterPlacement_NoZeroedFileUnderTheNotesName)
{
    const std::string text = "Diary\r\nplain text\r\n";
    for (uint64_t at = 1; at <= 3; ++at) {
        for (const std::string& name : store.env.ListHost())
            fs::remove(store.env.HostRoot() + "/" + name);
        store.env.WriteHostFile("Diary.txt", text);
        StoreFaultHook previous = SetStoreFaultHook([at](StoreStep step) {
            if (step == StoreStep::Place)
                ArmFileFault({ FileCallBit(FileCall::Flush), at, true, EIO });
            return true;
        });
        URIOption option;
        bool done = SetEncryption(u"Diary.txt", true, option);
        DisarmFileFault();
        SetStoreFaultHook(previous);
        SCOPED_TRACE("flush " + std::to_string(at));
        bool plain = store.env.HostExists("Diary.txt");
        EXPECT_FALSE(done && plain);
        if (plain) {
            EXPECT_EQ(store.env.ReadHostFile("Diary.txt"), text);
        }
        bool encrypted = store.env.HostExists("Diary.chi");
        if (encrypted) {
            EXPECT_EQ(store.ReadEncryptedFile("Diary.chi", "pw").View(), text);
        }
        EXPECT_TRUE(plain || encrypted);
    }
}

// A placement that had to link the staged file to its name and was killed before the
// unlink leaves a staging name that shares the note's bytes: cleaning removes the name
// and leaves the note whole.
TEST_F(SharedFilesTest, LeftoverThatIsAlsoTheNote_IsRemovedWithoutWipingTheNote)
{
    const std::string text = "Placed\r\nwhole\r\n";
    store.env.WriteHostFile("Placed.txt", text);
    ASSERT_EQ(::link((store.env.HostRoot() + "/Placed.txt").c_str(),
                  (store.env.HostRoot() + "/Placed.txt.tmp").c_str()),
        0);
    EXPECT_EQ(CleanStagingLeftovers(store.env.DeviceRoot()), 1u);
    EXPECT_EQ(store.env.ListHost(), Names { "Placed.txt" });
    EXPECT_EQ(store.env.ReadHostFile("Placed.txt"), text);
}

} // namespace
