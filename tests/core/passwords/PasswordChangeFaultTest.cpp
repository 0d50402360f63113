// SPDX-License-Identifier: GPL-3.0-or-later
// A password change on the rare paths: a tree that cannot be read whole, a note that
// cannot be read, a second change at the same time, and the journal as the window writes
// it (the root as a Linux path), private to its owner.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PasswordChangeFixture.h"
#include "passwords/PasswordChange.h"
#include "passwords/PasswordJournal.h"
#include "platform/DevicePath.h"
#include "platform/FileFault.h"
#include "platform/LastError.h"
#include "support/ProcessCheckValues.h"

namespace {

class PasswordChangeFaultTest : public PasswordChangeFixture
{
protected:
    void SetUp() override
    {
        store.WriteEncryptedFile("a.chi", "a\r\none", kOld);
        store.WriteEncryptedFile("f/b.chi", "b\r\ntwo", kOld);
        registered = StoreFingerprintOf(kOld);
    }

    FingerprintBytes registered {};
};

// A folder that cannot be listed may hold notes under the old password: neither a
// registration nor a change may end with the new password registered.
TEST_F(PasswordChangeFaultTest, TreeThatCannotBeListed_RegistersNothing)
{
    for (int error : { EIO, EACCES, ENOSPC }) {
        ArmFileFault({ FileCallBit(FileCall::ReadDir), 1, true, error });
        RegisterOutcome outcome = RegisterPassword(ProcessCheckValues(), Root(), kOld);
        DisarmFileFault();
        EXPECT_EQ(outcome, RegisterOutcome::StoreFailed) << error;
        EXPECT_EQ(GetLastError(), ErrorFromErrno(error));

        PasswordChange change(ProcessCheckValues());
        ASSERT_TRUE(change.Prepare(Root(), &registered, kOld, kNew));
        ArmFileFault({ FileCallBit(FileCall::ReadDir), 1, true, error });
        PasswordChange::Status status = change.Run(nullptr);
        DisarmFileFault();
        EXPECT_EQ(status, PasswordChange::Status::Failed) << error;
        EXPECT_EQ(change.Error(), ErrorFromErrno(error));
        EXPECT_TRUE(StoredMatches(kOld));
        // The journal stays: the next run finishes the change.
        std::optional<PasswordJournal> journal = ReadPasswordJournal();
        ASSERT_TRUE(journal) << error;
        PasswordChange finish(ProcessCheckValues());
        ASSERT_TRUE(finish.Resume(*journal, kOld, kNew));
        ASSERT_EQ(finish.Run(nullptr), PasswordChange::Status::Done);
        EXPECT_EQ(Open("a.chi", kNew), "a\r\none");
        EXPECT_EQ(Open("f/b.chi", kNew), "b\r\ntwo");
        // Back to the start for the next row.
        PasswordChange back(ProcessCheckValues());
        ASSERT_TRUE(back.Prepare(Root(), &finish.Journal().newFingerprint, kNew, kOld));
        ASSERT_EQ(back.Run(nullptr), PasswordChange::Status::Done);
        registered = back.Journal().newFingerprint;
    }
}

// An I/O error is not a wrong password: the note is named with the real reason and the
// change stays pending until it is under the new password too.
TEST_F(PasswordChangeFaultTest, NoteThatCannotBeRead_KeepsTheChangePendingWithTheReason)
{
    PasswordChange change(ProcessCheckValues());
    ASSERT_TRUE(change.Prepare(Root(), &registered, kOld, kNew));
    // The journal's staged file is opened first, then the notes in walk order.
    ArmFileFault({ FileCallBit(FileCall::Read), 1, false, EIO });
    PasswordChange::Status status = change.Run(nullptr);
    DisarmFileFault();
    EXPECT_EQ(status, PasswordChange::Status::Incomplete);
    ASSERT_EQ(change.UnchangedNotes().size(), 1u);
    EXPECT_EQ(change.UnchangedNotes()[0].reason, PasswordChange::Reason::NotRead);
    EXPECT_EQ(change.UnchangedNotes()[0].error, ERROR_GEN_FAILURE);
    EXPECT_EQ(ErrorReason(change.UnchangedNotes()[0].error), "Input/output error");
    EXPECT_TRUE(StoredMatches(kOld));
    ASSERT_TRUE(ReadPasswordJournal());
}

TEST_F(PasswordChangeFaultTest, SecondChangeAtTheSameTime_IsRefusedInAnotherProcess)
{
    std::shared_ptr<const FileHandle> first = TryLockPasswordChange();
    ASSERT_TRUE(first);
    EXPECT_EQ(TryLockPasswordChange(), first); // this process shares its hold
    // Another process: 3 when its change is refused before it wrote anything, 0 when it
    // ran to the end.
    auto changeInAnotherProcess = [this, &first] {
        pid_t pid = fork();
        if (pid == 0) {
            // A process of its own: it does not share this one's hold.
            first.reset();
            PasswordChange change(ProcessCheckValues());
            if (!change.Prepare(Root(), &registered, kOld, kNew))
                _exit(1);
            PasswordChange::Status status = change.Run(nullptr);
            bool refused = status == PasswordChange::Status::Failed
                && change.Error() == VELLU_ERR_PASSWORD_CHANGE_RUNNING && !ReadPasswordJournal();
            _exit(refused ? 3 : status == PasswordChange::Status::Done ? 0 : 2);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(changeInAnotherProcess(), 3);
    EXPECT_EQ(Open("a.chi", kOld), "a\r\none");
    first.reset();
    EXPECT_EQ(changeInAnotherProcess(), 0);
    EXPECT_EQ(Open("a.chi", kNew), "a\r\none");
}

TEST_F(PasswordChangeFaultTest, Journal_IsPrivateAndTakesTheRootAsALinuxPath)
{
    PasswordJournal journal;
    journal.root = Root();
    journal.oldFingerprint = registered;
    ASSERT_TRUE(MakeFingerprint(kNew, journal.newFingerprint));
    ASSERT_TRUE(WritePasswordJournal(journal));
    struct stat st;
    ASSERT_EQ(::stat(ToHostPath(PasswordJournalPath()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The window stores the root as it was typed; both forms name the same folder.
    std::string bytes = FormatPasswordJournal(journal);
    size_t at = bytes.find("root=") + 5;
    bytes.replace(at, bytes.find('\n', at) - at, store.env.HostRoot() + "/");
    PasswordJournal read;
    ASSERT_TRUE(ParsePasswordJournal(bytes, read)) << bytes;
    EXPECT_EQ(read.root, Root());
}

} // namespace
