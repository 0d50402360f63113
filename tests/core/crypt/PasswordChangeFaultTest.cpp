// A password change on the rare paths: a tree that cannot be read whole, a note that
// cannot be read, a second change at the same time, and the journal as the window writes
// it (the root as a Linux path), private to its owner.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include "crypt/PasswordChange.h"
#include "crypt/PasswordJournal.h"
#include "PasswordChangeFixture.h"
#include "platform/DevicePath.h"
#include "platform/FileFault.h"
#include "platform/LastError.h"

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
        RegisterOutcome outcome = RegisterPassword(Root(), kOld);
        DisarmFileFault();
        EXPECT_EQ(outcome, RegisterOutcome::StoreFailed) << error;
        EXPECT_EQ(GetLastError(), ErrorFromErrno(error));

        PasswordChange change;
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
        PasswordChange finish;
        ASSERT_TRUE(finish.Resume(*journal, kOld, kNew));
        ASSERT_EQ(finish.Run(nullptr), PasswordChange::Status::Done);
        EXPECT_EQ(Open("a.chi", kNew), "a\r\none");
        EXPECT_EQ(Open("f/b.chi", kNew), "b\r\ntwo");
        // Back to the start for the next row.
        PasswordChange back;
        ASSERT_TRUE(back.Prepare(Root(), &finish.Journal().newFingerprint, kNew, kOld));
        ASSERT_EQ(back.Run(nullptr), PasswordChange::Status::Done);
        registered = back.Journal().newFingerprint;
    }
}

// An I/O error is not a wrong password: the note is named with the real reason and the
// change stays pending until it is under the new password too.
TEST_F(PasswordChangeFaultTest, NoteThatCannotBeRead_KeepsTheChangePendingWithTheReason)
{
    PasswordChange change;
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

TEST_F(PasswordChangeFaultTest, SecondChangeAtTheSameTime_IsRefused)
{
    FileHandle first = TryLockPasswordChange();
    ASSERT_TRUE(first.IsValid());
    FileHandle second = TryLockPasswordChange();
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(GetLastError(), VELLU_ERR_PASSWORD_CHANGE_RUNNING);
    first.Close();
    EXPECT_TRUE(TryLockPasswordChange().IsValid());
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
