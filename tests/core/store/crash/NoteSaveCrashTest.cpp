// SPDX-License-Identifier: GPL-3.0-or-later
// A note save killed at any moment, or stopped by a full disk, never leaves a note that
// is neither its complete old nor its complete new content. Each case runs the save in
// a forked child: killed at every step of the write in turn, killed at random moments,
// or limited in the file size it may write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "store/NoteFileWriter.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"

namespace {

using Names = std::vector<std::string>;

// What became of a child.
struct ChildEnd
{
    bool killed = false;
    int exitCode = -1;
};

ChildEnd Wait(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    ChildEnd end;
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

class NoteSaveCrashTest : public ::testing::Test
{
protected:
    static constexpr int kSaved = 0;
    static constexpr int kSaveFailed = 1;

    // Runs `save` in a child; the child exits with kSaved or kSaveFailed.
    template <typename Save> pid_t Spawn(Save save)
    {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            bool ok = save();
            _exit(ok ? kSaved : kSaveFailed);
        }
        return pid;
    }

    // Saves `text` to the note at `path` in a child that is killed at the write's
    // step number `killAt` (a save with fewer steps completes).
    pid_t SaveKilledAtStep(int killAt, std::u16string_view path, std::u16string_view text)
    {
        return Spawn([this, killAt, path, text] {
            int steps = 0;
            SetStoreFaultHook([&steps, killAt](StoreStep) {
                if (++steps == killAt)
                    raise(SIGKILL);
                return true;
            });
            return Save(path, text);
        });
    }

    bool Save(std::u16string_view path, std::u16string_view text)
    {
        NoteURI newURI;
        std::u16string headline;
        return store.Store().Update(NoteStoreEnvironment::NoteUri(path), text, newURI, headline);
    }

    // The note files of the root (leftover staging files are allowed; they are no notes).
    Names Notes() const
    {
        Names notes;
        // A copy killed half-way leaves the platform's hidden staging file, which is no
        // note and never listed; only the notes themselves must be whole.
        for (const std::string& name : store.env.ListHost())
            if (name.size() > 4 && name.substr(name.size() - 4) != ".tmp"
                && name.rfind(".vellu-copy-", 0) != 0)
                notes.push_back(name);
        return notes;
    }

    NoteStoreEnvironment store;
    const std::string oldText = "note\r\n" + std::string(70000, 'o');
    const std::u16string newText = u"note\r\n" + std::u16string(150000, u'n');
    const std::string newBytes = "note\r\n" + std::string(150000, 'n');
};

TEST_F(NoteSaveCrashTest, SaveInPlace_KilledAtEveryStepLeavesOldOrNewContent)
{
    bool sawOld = false, sawNew = false;
    for (int killAt = 1;; ++killAt) {
        store.env.WriteHostFile("note.txt", oldText);
        pid_t pid = SaveKilledAtStep(killAt, u"note.txt", newText);
        ChildEnd end = Wait(pid);
        ASSERT_EQ(Notes(), Names { "note.txt" }) << "killed at step " << killAt;
        std::string content = store.env.ReadHostFile("note.txt");
        ASSERT_TRUE(content == oldText || content == newBytes) << "killed at step " << killAt;
        sawOld |= content == oldText;
        sawNew |= content == newBytes;
        if (!end.killed) {
            ASSERT_EQ(end.exitCode, kSaved);
            EXPECT_EQ(content, newBytes);
            EXPECT_GT(killAt, 5);
            break;
        }
        ASSERT_LT(killAt, 100);
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
    // With the leftovers of all those crashes around, a normal save cleans them up.
    store.env.WriteHostFile("note.txt", oldText);
    ASSERT_TRUE(Save(u"note.txt", newText));
    EXPECT_EQ(store.env.ListHost(), Names { "note.txt" });
    EXPECT_EQ(store.env.ReadHostFile("note.txt"), newBytes);
}

TEST_F(NoteSaveCrashTest, SaveUnderNewName_KilledAtEveryStepNeverLosesTheNote)
{
    const std::u16string renamed = u"other\r\n" + std::u16string(150000, u'n');
    const std::string renamedBytes = "other\r\n" + std::string(150000, 'n');
    for (int killAt = 1;; ++killAt) {
        for (const std::string& name : store.env.ListHost())
            ASSERT_EQ(unlink((store.env.HostRoot() + "/" + name).c_str()), 0);
        store.env.WriteHostFile("note.txt", oldText);
        pid_t pid = SaveKilledAtStep(killAt, u"note.txt", renamed);
        ChildEnd end = Wait(pid);
        Names notes = Notes();
        ASSERT_FALSE(notes.empty()) << "killed at step " << killAt;
        for (const std::string& name : notes) {
            std::string content = store.env.ReadHostFile(name);
            if (name == "note.txt")
                EXPECT_EQ(content, oldText) << "killed at step " << killAt;
            else
                EXPECT_EQ(content, renamedBytes) << name << ", killed at step " << killAt;
        }
        if (!end.killed) {
            ASSERT_EQ(end.exitCode, kSaved);
            EXPECT_EQ(store.env.ListHost(), Names { "other.txt" });
            break;
        }
        ASSERT_LT(killAt, 100);
    }
}

// A folder encryption killed at any step of any note: every note is still there, as its
// whole plain file or its whole encrypted one (for a moment both), never neither.
TEST_F(NoteSaveCrashTest, EncryptFolder_KilledAtEveryStepKeepsEveryNote)
{
    struct Note
    {
        std::string plain, encrypted, text;
    };
    const std::vector<Note> notes = {
        { "f/a.txt", "f/Alpha.chi", "Alpha\r\n" + std::string(70000, 'a') },
        { "f/b.txt", "f/Beta.chi", "Beta\r\nshort" },
        { "f/sub/c.txt", "f/sub/Gamma.chi", "Gamma\r\n" + std::string(300, 'c') },
    };
    // The password is held before the children start, as after a first encryption.
    store.env.WriteHostFile("warm.txt", "warm");
    store.prompt.Answer(u"pw");
    URIOption warm(URIOption::kEncryption);
    warm.isEncrypted = true;
    ASSERT_TRUE(store.Store().SetOption(NoteStoreEnvironment::NoteUri(u"warm.txt"), warm));

    for (int killAt = 1;; ++killAt) {
        std::filesystem::remove_all(store.env.HostRoot() + "/f");
        for (const Note& note : notes)
            store.env.WriteHostFile(note.plain, note.text);
        pid_t pid = Spawn([this, killAt] {
            int steps = 0;
            SetStoreFaultHook([&steps, killAt](StoreStep) {
                if (++steps == killAt)
                    raise(SIGKILL);
                return true;
            });
            URIOption option(URIOption::kEncryption);
            option.isEncrypted = true;
            return store.Store().SetOption(
                NoteStoreEnvironment::Uri(u"vellu://default/f/"), option);
        });
        ChildEnd end = Wait(pid);
        int encrypted = 0;
        for (const Note& note : notes) {
            bool plain = store.env.HostExists(note.plain);
            bool sealed = store.env.HostExists(note.encrypted);
            ASSERT_TRUE(plain || sealed) << note.plain << " lost, killed at step " << killAt;
            if (plain) {
                EXPECT_EQ(store.env.ReadHostFile(note.plain), note.text)
                    << "killed at step " << killAt;
            }
            if (sealed) {
                EXPECT_EQ(store.ReadEncryptedFile(note.encrypted, "pw").View(), note.text)
                    << "killed at step " << killAt;
                ++encrypted;
            }
        }
        if (!end.killed) {
            ASSERT_EQ(end.exitCode, kSaved);
            EXPECT_EQ(encrypted, int(notes.size()));
            EXPECT_EQ(store.env.ListHost("f"), (Names { "Alpha.chi", "Beta.chi", "sub" }));
            EXPECT_EQ(store.env.ListHost("f/sub"), Names { "Gamma.chi" });
            break;
        }
        ASSERT_LT(killAt, 200);
    }
}

TEST_F(NoteSaveCrashTest, SaveInPlace_KilledAtRandomMomentsLeavesOldOrNewContent)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    store.env.WriteHostFile("note.txt", oldText);
    for (int run = 0; run < 40; ++run) {
        pid_t pid = Spawn([&] {
            for (;;) {
                if (!Save(u"note.txt", newText)
                    || !Save(u"note.txt", u"note\r\n" + std::u16string(70000, u'o')))
                    return false;
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        kill(pid, SIGKILL);
        ChildEnd end = Wait(pid);
        ASSERT_TRUE(end.killed) << "the child's save failed, run " << run;
        ASSERT_EQ(Notes(), Names { "note.txt" }) << "run " << run;
        std::string content = store.env.ReadHostFile("note.txt");
        ASSERT_TRUE(content == oldText || content == newBytes) << "run " << run;
    }
}

TEST_F(NoteSaveCrashTest, EncryptedSaveInPlace_KilledAtEveryStepLeavesOldOrNewText)
{
    store.WriteEncryptedFile("plan.chi", "plan\r\nold secret", "pw");
    store.prompt.Answer(u"pw");
    ASSERT_TRUE(Save(u"plan.chi", u"plan\r\nold secret")); // the password is now held
    std::string oldImage = store.env.ReadHostFile("plan.chi");
    for (int killAt = 1;; ++killAt) {
        store.env.WriteHostFile("plan.chi", oldImage);
        pid_t pid = SaveKilledAtStep(killAt, u"plan.chi", u"plan\r\nnew secret");
        ChildEnd end = Wait(pid);
        ASSERT_EQ(Notes(), Names { "plan.chi" });
        SecureAString text = store.ReadEncryptedFile("plan.chi", "pw");
        ASSERT_TRUE(text.View() == "plan\r\nold secret" || text.View() == "plan\r\nnew secret")
            << "killed at step " << killAt;
        if (!end.killed) {
            ASSERT_EQ(end.exitCode, kSaved);
            EXPECT_EQ(text.View(), "plan\r\nnew secret");
            break;
        }
        ASSERT_LT(killAt, 100);
    }
}

// A real write failure: the child may not write files longer than the old note.
TEST_F(NoteSaveCrashTest, SaveInPlace_DiskFullKeepsOldContentAndLeavesNoBackup)
{
    store.env.WriteHostFile("note.txt", oldText);
    pid_t pid = Spawn([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 80000, 80000 };
        setrlimit(RLIMIT_FSIZE, &limit);
        return Save(u"note.txt", newText);
    });
    ChildEnd end = Wait(pid);
    EXPECT_EQ(end.exitCode, kSaveFailed);
    EXPECT_EQ(store.env.ListHost(), Names { "note.txt" });
    EXPECT_EQ(store.env.ReadHostFile("note.txt"), oldText);
}

} // namespace
