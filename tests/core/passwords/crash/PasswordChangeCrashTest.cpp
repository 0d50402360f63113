// SPDX-License-Identifier: GPL-3.0-or-later
// A password change killed at any moment leaves every note readable with the old or the
// new password, never neither; the new fingerprint is stored only once every note has
// the new password; and the journal left behind lets the next run finish the change.
// Each case runs the change in a forked child, killed at every step in turn.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "../PasswordChangeFixture.h"
#include "passwords/PasswordJournal.h"
#include "store/NoteFileWriter.h"
#include "support/ProcessCheckValues.h"

namespace {

class PasswordChangeCrashTest : public PasswordChangeFixture
{
protected:
    struct Note
    {
        const char* path;
        std::string text;
    };

    void WriteOldState()
    {
        for (const Note& note : notes)
            store.WriteEncryptedFile(note.path, note.text, kOld);
        oldFingerprint = StoreFingerprintOf(kOld);
        ASSERT_TRUE(RemovePasswordJournal());
    }

    // Runs a change in a child killed at step `killAt` of its writes; true when the
    // child was killed, false when it ran to its end (and exited 0 for a finished change).
    bool ChangeKilledAtStep(int killAt, int& exitCode)
    {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int steps = 0;
            SetStoreFaultHook([&steps, killAt](StoreStep) {
                if (++steps == killAt)
                    raise(SIGKILL);
                return true;
            });
            PasswordChange change(ProcessCheckValues());
            bool done = change.Prepare(Root(), &oldFingerprint, kOld, kNew)
                && change.Run(nullptr) == PasswordChange::Status::Done;
            _exit(done ? 0 : 1);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // How many notes open with the new password; each must open with one of the two.
    int NotesWithNewPassword(int killAt) const
    {
        int withNew = 0;
        for (const Note& note : notes) {
            std::optional<std::string> text = Open(note.path, kNew);
            if (text) {
                ++withNew;
            } else {
                text = Open(note.path, kOld);
                EXPECT_TRUE(text) << note.path << " opens with neither password, killed at step "
                                  << killAt;
            }
            if (text) {
                EXPECT_EQ(*text, note.text) << note.path << ", killed at step " << killAt;
            }
        }
        return withNew;
    }

    // No file below the test folder (notes, staging files, journal, registry) holds a
    // note's text or either password in the clear.
    void ExpectNoSecretOnDisk(int killAt) const
    {
        for (const auto& entry :
            std::filesystem::recursive_directory_iterator(store.env.HostDir())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(file)), {});
            for (std::string_view secret : { std::string_view("b\r\nshort"),
                     std::string_view(notes[2].text).substr(0, 40), kOld, kNew })
                EXPECT_EQ(bytes.find(secret), std::string::npos)
                    << entry.path() << " holds a secret, killed at step " << killAt;
        }
    }

    const std::vector<Note> notes = {
        { "a.chi", "a\r\n" + std::string(70000, 'a') },
        { "folder/b.chi", "b\r\nshort" },
        { "folder/1234567890123456.chs", "c\r\n" + std::string(300, 'c') },
    };
    FingerprintBytes oldFingerprint {};
};

TEST_F(PasswordChangeCrashTest, KilledAtEveryStep_EveryNoteOpensAndTheNextRunFinishes)
{
    int killsAfterFingerprint = 0;
    bool sawHalfDone = false;
    for (int killAt = 1;; ++killAt) {
        WriteOldState();
        int exitCode = -1;
        bool killed = ChangeKilledAtStep(killAt, exitCode);

        int withNew = NotesWithNewPassword(killAt);
        ExpectNoSecretOnDisk(killAt);
        bool fingerprintIsNew = StoredMatches(kNew);
        ASSERT_TRUE(fingerprintIsNew || StoredMatches(kOld)) << "killed at step " << killAt;
        // The new fingerprint only ever stands beside notes that all have the new password.
        if (fingerprintIsNew) {
            ASSERT_EQ(withNew, int(notes.size())) << "killed at step " << killAt;
        }
        sawHalfDone |= withNew > 0 && withNew < int(notes.size());
        if (!killed) {
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(withNew, int(notes.size()));
            EXPECT_TRUE(fingerprintIsNew);
            EXPECT_FALSE(ReadPasswordJournal());
            // Journal, three notes, fingerprint and journal removal: many steps.
            EXPECT_GT(killAt, 10);
            break;
        }
        killsAfterFingerprint += fingerprintIsNew;

        // The next run finds the journal (unless the child died before it was in place)
        // and finishes the change with the same two passwords.
        std::optional<PasswordJournal> journal = ReadPasswordJournal();
        if (!journal) {
            // Killed before the journal was in place, or after the finished change
            // removed it (before its folder was flushed).
            if (fingerprintIsNew) {
                ASSERT_EQ(withNew, int(notes.size())) << "no journal, killed at step " << killAt;
            } else {
                ASSERT_EQ(withNew, 0) << "no journal, killed at step " << killAt;
            }
            continue;
        }
        PasswordChange finish(ProcessCheckValues());
        ASSERT_TRUE(finish.Resume(*journal, kOld, kNew)) << "killed at step " << killAt;
        ASSERT_EQ(finish.Run(nullptr), PasswordChange::Status::Done) << "killed at step " << killAt;
        EXPECT_EQ(NotesWithNewPassword(killAt), int(notes.size()));
        EXPECT_TRUE(StoredMatches(kNew)) << "killed at step " << killAt;
        EXPECT_FALSE(ReadPasswordJournal());
        ASSERT_LT(killAt, 200);
    }
    EXPECT_TRUE(sawHalfDone);
    // Only kills while the journal is being removed (before the delete, before the
    // folder flush) come after the fingerprint.
    EXPECT_LE(killsAfterFingerprint, 2);
    for (const std::string& name : store.env.ListHost("folder"))
        EXPECT_TRUE(name == "b.chi" || name == "1234567890123456.chs" || name.ends_with(".tmp"))
            << name;
}

} // namespace
