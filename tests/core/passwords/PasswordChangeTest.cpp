// SPDX-License-Identifier: GPL-3.0-or-later
// Registering the password and changing it over a tree of notes: the checks before
// anything is written, what is changed and what is left, Cancel and the journal that
// lets a stopped change be finished.
#include "passwords/PasswordChange.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "crypt/KeyCache.h"
#include "crypt/NoteCipher.h"
#include "crypt/Xc01Check.h"
#include "PasswordChangeFixture.h"
#include "passwords/PasswordJournal.h"
#include "platform/DevicePath.h"
#include "platform/LastError.h"
#include "store/NoteFileWriter.h"
#include "store/Repository.h"
#include "support/ProcessCheckValues.h"

namespace {

// Runs password registration, the re-encryption of a note tree and the journal of a pending change
// against real files, then judges the result by opening the notes. A change goes through Prepare,
// or Resume with a journal read from disk, then Run and finally Commit. The outcome is looked up
// in the registry, in the settings, in the open store's options and in the journal file. The
// settings and the last error are process-wide, so an error code is checked right after the call
// that sets it, and cases that loop put the state back between rounds.
class PasswordRegisterTest : public PasswordChangeFixture
{
};

TEST_F(PasswordRegisterTest, WithoutEncryptedNotes_StoresAFreshFingerprint)
{
    // A plain note gives nothing to test a password against, so with no encrypted note in the tree
    // the registration takes kNew as it comes.
    store.env.WriteHostFile("plain.txt", "plain\r\n");
    ASSERT_EQ(RegisterPassword(ProcessCheckValues(), Root(), kNew), RegisterOutcome::Registered);
    std::optional<FingerprintBytes> first = StoredFingerprint();
    ASSERT_TRUE(first);
    EXPECT_TRUE(CheckFingerprint(*first, kNew));
    EXPECT_FALSE(CheckFingerprint(*first, kOld));
    EXPECT_TRUE(Property::Instance().fingerprintPresent);
    // The copies in the registry, the settings and the store must be the same bytes. Checking each
    // against kNew would not show that, because two fingerprints of one password differ by their
    // salt, as the second registration below proves.
    EXPECT_EQ(Property::Instance().fingerprint, *first);
    // The open store checks passwords against it from now on.
    ASSERT_TRUE(store.Store().Options().fingerprint);
    EXPECT_EQ(*store.Store().Options().fingerprint, *first);

    // The same password registered again gets another salt.
    ASSERT_EQ(RegisterPassword(ProcessCheckValues(), Root(), kNew), RegisterOutcome::Registered);
    std::optional<FingerprintBytes> second = StoredFingerprint();
    ASSERT_TRUE(second);
    EXPECT_TRUE(CheckFingerprint(*second, kNew));
    EXPECT_NE(*first, *second);
}

TEST_F(PasswordRegisterTest, WithEncryptedNotes_RefusesAPasswordThatOpensNone)
{
    // Neither note opens with kNew. One lies in the root and one two folders down, with the other
    // encrypted extension, so both places and both extensions are covered. A refusal must leave
    // the registry and the settings as they were.
    store.WriteEncryptedFile("a.chi", "a\r\ntext", kOld);
    store.WriteEncryptedFile("deep/sub/1234567890123456.chs", "b\r\ntext", kOld);
    EXPECT_EQ(RegisterPassword(ProcessCheckValues(), Root(), kNew), RegisterOutcome::WrongPassword);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
    EXPECT_FALSE(StoredFingerprint());
    EXPECT_FALSE(Property::Instance().fingerprintPresent);
}

TEST_F(PasswordRegisterTest, WithEncryptedNotes_AcceptsThePasswordOfOneOfThem)
{
    // One note that opens is enough, even when it lies deeper than one that does not. Here a.chi
    // fails with kOld and the .chs file two folders down decides.
    store.WriteEncryptedFile("a.chi", "a\r\ntext", kOther);
    store.WriteEncryptedFile("deep/sub/1234567890123456.chs", "b\r\ntext", kOld);
    ASSERT_EQ(RegisterPassword(ProcessCheckValues(), Root(), kOld), RegisterOutcome::Registered);
    EXPECT_TRUE(StoredMatches(kOld));
    // Registering changes no note.
    EXPECT_EQ(Open("a.chi", kOther), "a\r\ntext");
    EXPECT_EQ(Open("deep/sub/1234567890123456.chs", kOld), "b\r\ntext");
}

// Starts its tests from six files: three notes under kOld, one under kOther, one plain and one
// damaged. The counts in the tests follow from that: a full change rewrites 3, lists 2 as not
// opened and reports progress over 5, since plain.txt is not part of the work.
class PasswordChangeTest : public PasswordChangeFixture
{
protected:
    void SetUp() override
    {
        oldFingerprint = StoreFingerprintOf(kOld);
        store.WriteEncryptedFile("a.chi", "a\r\nalpha", kOld);
        store.WriteEncryptedFile("folder/b.chi", "b\r\nbeta", kOld);
        store.WriteEncryptedFile("folder/deeper/1234567890123456.chs", "c\r\ngamma", kOld);
        store.WriteEncryptedFile("foreign.chi", "f\r\nforeign", kOther);
        store.env.WriteHostFile("plain.txt", "plain\r\n");
        // The extension says encrypted but the content does not. Such a file has to end up in the
        // list of unchanged notes instead of stopping the change.
        store.env.WriteHostFile("damaged.chi", "not a cipher file");
    }

    // Open yields nothing for a password that does not fit, so comparing with the text proves the
    // password and the content at once. The foreign and the damaged file are left out, as a change
    // does not touch them.
    void ExpectAllNew() const
    {
        EXPECT_EQ(Open("a.chi", kNew), "a\r\nalpha");
        EXPECT_EQ(Open("folder/b.chi", kNew), "b\r\nbeta");
        EXPECT_EQ(Open("folder/deeper/1234567890123456.chs", kNew), "c\r\ngamma");
    }

    // The bytes SetUp registered. Tests pass their address to Prepare as the registered
    // fingerprint, or pass null to act as if none were known.
    FingerprintBytes oldFingerprint {};
};

TEST_F(PasswordChangeTest, Change_ReencryptsWhatTheCurrentPasswordOpensAndListsTheRest)
{
    // The raw bytes are kept, not the text: a foreign note that was rewritten but still opened
    // with kOther would pass a check by text and fail this one.
    std::string foreign = store.env.ReadHostFile("foreign.chi");
    PasswordChange change(ProcessCheckValues());
    ASSERT_TRUE(change.Prepare(Root(), &oldFingerprint, kOld, kNew));
    EXPECT_FALSE(ReadPasswordJournal()); // nothing is written before Run
    // Records the progress as pairs of notes done and notes left. There is one call before the
    // first note and one after each, so 5 notes give 6 calls: (0, 5), (1, 4) and so on to (5, 0).
    // Notes that do not open count as done too.
    struct Counter : PasswordChangeProgress
    {
        std::vector<std::pair<size_t, size_t>> calls;
        void NoteDone(size_t done, size_t left) override { calls.emplace_back(done, left); }
    } progress;

    ASSERT_EQ(change.Run(&progress), PasswordChange::Status::Done);
    // Run alone already replaces the fingerprint in the registry, as tests that leave Commit out
    // show. The settings and the store's options are looked at only after Commit, which takes the
    // new values over.
    change.Commit();

    ExpectAllNew();
    EXPECT_EQ(store.env.ReadHostFile("foreign.chi"), foreign);
    EXPECT_EQ(store.env.ReadHostFile("plain.txt"), "plain\r\n");
    EXPECT_EQ(change.ChangedCount(), 3u);
    ASSERT_EQ(change.UnchangedNotes().size(), 2u);
    std::vector<std::u16string> unchanged;
    for (const PasswordChange::Unchanged& note : change.UnchangedNotes()) {
        EXPECT_EQ(note.reason, PasswordChange::Reason::NotOpened);
        unchanged.push_back(note.path);
    }
    // Sorted because the order in which the tree is walked is no part of what is promised. The
    // paths are relative to the root.
    std::sort(unchanged.begin(), unchanged.end());
    EXPECT_EQ(unchanged, (std::vector<std::u16string> { u"damaged.chi", u"foreign.chi" }));
    ASSERT_EQ(progress.calls.size(), 6u);
    EXPECT_EQ(progress.calls.front(), (std::pair<size_t, size_t> { 0, 5 }));
    EXPECT_EQ(progress.calls[1], (std::pair<size_t, size_t> { 1, 4 }));
    EXPECT_EQ(progress.calls.back(), (std::pair<size_t, size_t> { 5, 0 }));

    EXPECT_TRUE(StoredMatches(kNew));
    EXPECT_TRUE(CheckFingerprint(Property::Instance().fingerprint, kNew));
    EXPECT_FALSE(ReadPasswordJournal());
    // A missing journal is told apart from a damaged one by the last error alone, since both read
    // as nothing. The damaged case gives ERROR_INVALID_DATA.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(store.Store().Options().fingerprint);
    EXPECT_TRUE(CheckFingerprint(*store.Store().Options().fingerprint, kNew));
    // No staging file is left beside the notes.
    EXPECT_EQ(store.env.ListHost("folder"), (std::vector<std::string> { "b.chi", "deeper" }));
}

TEST_F(PasswordChangeTest, NoteReplacedByAnotherProgramWhileRewritten_KeptAndChangedToo)
{
    // A sync tool brings another version of a.chi just as its rewrite is put in place.
    std::string incoming = store.env.HostDir() + "/incoming.chi";
    store.WriteEncryptedFile("incoming.chi", "a\r\nfrom the other machine", kOld);
    // The helper can only write below the note root, so the file is moved out of it at once. Left
    // there, Prepare would find it as a note of its own and the count of 4 at the end would be
    // off.
    ASSERT_EQ(std::rename((store.env.HostRoot() + "/incoming.chi").c_str(), incoming.c_str()), 0);
    // The hook is called at the steps of every note write, so it waits for the placing of a.chi
    // and uses its own `done` flag to swap the file just once. Returning true lets the step go on.
    StoreFaultHook previous = SetStoreFaultHook([&, done = false](StoreStep step) mutable {
        // a.chi's own rewrite is the one staged as a.chi.tmp.
        if (step == StoreStep::Place && !done && store.env.HostExists("a.chi.tmp")) {
            done = true;
            EXPECT_EQ(std::rename(incoming.c_str(), (store.env.HostRoot() + "/a.chi").c_str()), 0);
        }
        return true;
    });
    PasswordChange change(ProcessCheckValues());
    ASSERT_TRUE(change.Prepare(Root(), &oldFingerprint, kOld, kNew));
    PasswordChange::Status status = change.Run(nullptr);
    // Put back before the first ASSERT that follows Run. A failing ASSERT returns from the test,
    // and the hook, which refers to locals of this function, would stay installed for later tests.
    SetStoreFaultHook(previous);
    ASSERT_EQ(status, PasswordChange::Status::Done);
    change.Commit();
    ExpectAllNew();
    // Both versions survive: a.chi holds the rewritten text and the incoming one moves to
    // a(1).chi, itself re-encrypted. That makes 3 notes plus 1, hence the count of 4.
    EXPECT_EQ(Open("a(1).chi", kNew), "a\r\nfrom the other machine");
    EXPECT_EQ(change.ChangedCount(), 4u);
}

TEST_F(PasswordChangeTest, Prepare_RefusesAWrongCurrentPassword)
{
    PasswordChange change(ProcessCheckValues());
    // kOther does open foreign.chi, yet it is refused: when a registered fingerprint is given, the
    // fingerprint decides and not the notes. Run after a refused Prepare fails and writes neither
    // notes nor journal.
    EXPECT_FALSE(change.Prepare(Root(), &oldFingerprint, kOther, kNew));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
    EXPECT_EQ(change.Run(nullptr), PasswordChange::Status::Failed);
    EXPECT_EQ(Open("a.chi", kOld), "a\r\nalpha");
    EXPECT_FALSE(ReadPasswordJournal());
    EXPECT_TRUE(StoredMatches(kOld));
}

TEST_F(PasswordChangeTest, WithoutRegisteredFingerprint_CurrentMustOpenANote)
{
    // With null in place of the fingerprint the notes themselves are the test. The first password
    // opens none of them and is refused; kOld opens three.
    PasswordChange refused(ProcessCheckValues());
    EXPECT_FALSE(refused.Prepare(Root(), nullptr, "nothing opens", kNew));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);

    PasswordChange change(ProcessCheckValues());
    ASSERT_TRUE(change.Prepare(Root(), nullptr, kOld, kNew));
    ASSERT_EQ(change.Run(nullptr), PasswordChange::Status::Done);
    ExpectAllNew();
    EXPECT_TRUE(StoredMatches(kNew));
}

// Cancelling from the progress callback stops after that note.
struct CancelAfter : PasswordChangeProgress
{
    CancelAfter(PasswordChange& change, size_t notes)
        : m_change(change)
        , m_notes(notes)
    { }
    void NoteDone(size_t done, size_t) override
    {
        // With 2 notes asked for, the calls are (0, 5), (1, 4) and (2, 3), and the last one
        // cancels. Notes that do not open are counted in `done`, so fewer than two may really have
        // been rewritten.
        if (done == m_notes)
            m_change.Cancel();
    }
    PasswordChange& m_change;
    size_t m_notes;
};

TEST_F(PasswordChangeTest, Cancel_LeavesTheChangePendingAndResumeFinishesIt)
{
    {
        // The block ends this object's life before the change is taken up again, so the resumed
        // one has to work from the journal.
        PasswordChange change(ProcessCheckValues());
        ASSERT_TRUE(change.Prepare(Root(), &oldFingerprint, kOld, kNew));
        CancelAfter cancel(change, 2);
        ASSERT_EQ(change.Run(&cancel), PasswordChange::Status::Cancelled);
        // After a cancelled Run, Commit must leave the settings on the old password, because some
        // notes still need it.
        change.Commit(); // nothing to take over
    }
    EXPECT_TRUE(StoredMatches(kOld));
    EXPECT_TRUE(CheckFingerprint(Property::Instance().fingerprint, kOld));
    int opensNew = 0, opensOld = 0;
    for (const char* path : { "a.chi", "folder/b.chi", "folder/deeper/1234567890123456.chs" }) {
        opensNew += Open(path, kNew).has_value();
        opensOld += Open(path, kOld).has_value();
    }
    // The two notes done before the cancel may include foreign.chi or damaged.chi, depending on
    // the order of the walk. From 0 new and 3 old up to 2 new and 1 old, any split is right as
    // long as the sum stays 3.
    EXPECT_LE(opensNew, 2);
    EXPECT_EQ(opensNew + opensOld, 3);

    std::optional<PasswordJournal> journal = ReadPasswordJournal();
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->root, Root());
    PasswordChange wrong(ProcessCheckValues());
    EXPECT_FALSE(wrong.Resume(*journal, kNew, kOld)); // the two the other way round
    EXPECT_FALSE(wrong.Resume(*journal, kOld, kOther));
    PasswordChange resume(ProcessCheckValues());
    ASSERT_TRUE(resume.Resume(*journal, kOld, kNew));
    ASSERT_EQ(resume.Run(nullptr), PasswordChange::Status::Done);
    ExpectAllNew();
    // Three whatever the split was: a note the cancelled run had already rewritten is counted as
    // changed here as well.
    EXPECT_EQ(resume.ChangedCount(), 3u);
    EXPECT_TRUE(StoredMatches(kNew));
    EXPECT_FALSE(ReadPasswordJournal());
}

TEST_F(PasswordChangeTest, NoteThatCannotBeWritten_KeepsTheChangePending)
{
    std::string hostPath = store.env.HostRoot() + "/folder/b.chi";
    // Only the note is made read-only, not its folder. POSIX lets a rename replace a read-only
    // file in a writable folder, so the refusal expected below has to come from respecting the
    // note's own mode.
    ASSERT_EQ(chmod(hostPath.c_str(), 0444), 0);
    PasswordChange change(ProcessCheckValues());
    ASSERT_TRUE(change.Prepare(Root(), &oldFingerprint, kOld, kNew));
    ASSERT_EQ(change.Run(nullptr), PasswordChange::Status::Incomplete);
    bool listed = false;
    // The list also holds the foreign and the damaged note, so the entry is searched for by its
    // path, and `listed` makes sure the checks inside were reached at all. Listed paths use
    // backslashes, unlike the host path above.
    for (const PasswordChange::Unchanged& note : change.UnchangedNotes())
        if (note.path == u"folder\\b.chi") {
            listed = true;
            EXPECT_EQ(note.reason, PasswordChange::Reason::NotWritten);
            EXPECT_EQ(note.error, ERROR_ACCESS_DENIED);
        }
    EXPECT_TRUE(listed);
    EXPECT_EQ(Open("folder/b.chi", kOld), "b\r\nbeta");
    EXPECT_EQ(Open("a.chi", kNew), "a\r\nalpha");
    // One note still needs the old password, so the old fingerprint stays registered and the
    // journal stays in place, although the other notes already have the new one.
    EXPECT_TRUE(StoredMatches(kOld));
    ASSERT_TRUE(ReadPasswordJournal());

    // Once the note can be written, finishing the change takes it along.
    ASSERT_EQ(chmod(hostPath.c_str(), 0644), 0);
    PasswordChange resume(ProcessCheckValues());
    ASSERT_TRUE(resume.Resume(*ReadPasswordJournal(), kOld, kNew));
    ASSERT_EQ(resume.Run(nullptr), PasswordChange::Status::Done);
    ExpectAllNew();
    EXPECT_TRUE(StoredMatches(kNew));
}

// A store that writes XC01: the change's journal keeps no MD5 check of either password.
class PasswordChangeXc01JournalTest : public PasswordChangeFixture
{
protected:
    void SetUp() override
    {
        RepositoryOptions options;
        options.cipherFormat = CipherFormat::Xc01;
        store.Reopen(options);
        // The helper writes BF01 even while the store is set to XC01. The change therefore has to
        // convert the format along with the password. No fingerprint is registered here; a test
        // that wants one stores it itself.
        store.WriteEncryptedFile("a.chi", "a\r\nalpha", kOld);
        store.WriteEncryptedFile("b.chi", "b\r\nbeta", kOld);
    }

    // The note's text in either format when `password` opens it.
    std::optional<std::string> OpenAny(const std::string& path, std::string_view password) const
    {
        KeyCache keys;
        SecureAString text
            = LoadNoteCipherFile(Root() + u"\\" + HostNameToWide(path), password, keys);
        if (text.IsNull())
            return std::nullopt;
        return std::string(text.View());
    }

    // The 28 bytes a note and a check value share: magic, limits, salt.
    std::string SaltOf(const std::string& path) const
    {
        // Comparing this whole prefix means equal limits as well as an equal salt.
        return store.env.ReadHostFile(path).substr(0, kXc01ParamsSize);
    }
};

TEST_F(PasswordChangeXc01JournalTest, PendingChange_KeepsXc01CheckValuesAndResumesWithTheirSalt)
{
    // Each way the current password is known: a registered BF01 fingerprint, the XC01
    // check value only, neither (it opens a note).
    for (const char* registered : { "fingerprint", "xc01 check", "nothing" }) {
        SCOPED_TRACE(registered);
        RepositoryOptions options;
        options.cipherFormat = CipherFormat::Xc01;
        FingerprintBytes fingerprint {};
        if (std::string_view(registered) == "fingerprint")
            fingerprint = StoreFingerprintOf(kOld);
        if (std::string_view(registered) == "xc01 check") {
            KeyCache keys;
            Xc01CheckBytes check;
            ASSERT_TRUE(MakeXc01Check(kOld, NewXc01Params(), keys, check));
            // This check value reaches the change only through the store's options, since Prepare
            // gets null instead of a fingerprint in this row.
            options.xc01Check = check;
        }
        store.Reopen(options);

        PasswordChange change(ProcessCheckValues());
        ASSERT_TRUE(change.Prepare(Root(),
            std::string_view(registered) == "fingerprint" ? &fingerprint : nullptr, kOld, kNew));
        change.Cancel(); // stops before the first note: the journal alone is written
        ASSERT_EQ(change.Run(nullptr), PasswordChange::Status::Cancelled);
        std::string bytes = store.env.ReadHostFile("../data/vellu/PasswordChange.journal");
        // The number at the end of the header tells the two layouts apart: 2 carries XC01 check
        // values, 1 carries fingerprints.
        EXPECT_EQ(bytes.substr(0, bytes.find('\n')), "Vellu password change 2");
        std::optional<PasswordJournal> journal = ReadPasswordJournal();
        ASSERT_TRUE(journal);
        ASSERT_TRUE(journal->xc01);
        KeyCache keys;
        EXPECT_TRUE(CheckXc01Password(journal->oldCheck, kOld, keys));
        EXPECT_FALSE(CheckXc01Password(journal->oldCheck, kNew, keys));
        EXPECT_TRUE(CheckXc01Password(journal->newCheck, kNew, keys));
        // Both values are XC01 check values, no fingerprint (66 digits) of either.
        for (std::string_view key : { "\nold=", "\nnew=" }) {
            // The leading line break ties the search to the start of a line. From there to the
            // next line break is the value, two hex digits for each byte.
            size_t at = bytes.find(key) + key.size();
            EXPECT_EQ(bytes.find('\n', at) - at, 2 * kXc01CheckSize) << key;
        }

        PasswordChange finish(ProcessCheckValues());
        // A refused Resume leaves the object usable: the same one takes the right passwords next.
        EXPECT_FALSE(finish.Resume(*journal, kNew, kNew));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
        ASSERT_TRUE(finish.Resume(*journal, kOld, kNew));
        ASSERT_EQ(finish.Run(nullptr), PasswordChange::Status::Done);
        finish.Commit();
        EXPECT_EQ(OpenAny("a.chi", kNew), "a\r\nalpha");
        EXPECT_EQ(OpenAny("b.chi", kNew), "b\r\nbeta");
        // Every note and the stored check value carry the salt the journal named.
        const std::string salt(
            reinterpret_cast<const char*>(journal->newCheck.data()), kXc01ParamsSize);
        EXPECT_EQ(SaltOf("a.chi"), salt);
        EXPECT_EQ(SaltOf("b.chi"), salt);
        ASSERT_TRUE(store.Store().Options().xc01Check);
        EXPECT_EQ(*store.Store().Options().xc01Check, journal->newCheck);
        EXPECT_FALSE(ReadPasswordJournal());

        // Back to the old password for the next row, in BF01 as the rows begin.
        RepositoryOptions bf01;
        // Default options mean BF01 with no check value of any kind, so the way back is proved by
        // kNew opening a note. That change registers a fingerprint of kOld, which is removed below
        // with both settings flags; otherwise the next row would know the password in a way it
        // does not name.
        store.Reopen(bf01);
        PasswordChange back(ProcessCheckValues());
        ASSERT_TRUE(back.Prepare(Root(), nullptr, kNew, kOld));
        ASSERT_EQ(back.Run(nullptr), PasswordChange::Status::Done);
        (void)RemoveFingerprint();
        Property::Instance().fingerprintPresent = false;
        Property::Instance().xc01CheckPresent = false;
    }
}

// Choosing XC01 drops the BF01 fingerprint once nothing needs it: XC01 chosen, its check
// value stored, every encrypted note XC01 and no change pending.
TEST_F(PasswordChangeXc01JournalTest, FingerprintIsDroppedOnlyWhenNothingNeedsIt)
{
    // One combination of the four conditions, with `dropped` as the expected answer. The first row
    // meets all of them and each later row breaks exactly one, so a failing row points at the
    // condition that was missed.
    struct Row
    {
        const char* name;
        CipherFormat format;
        bool xc01Check;
        bool bf01Note;
        bool pendingChange;
        bool dropped;
    };
    const Row rows[] = {
        { "every note XC01", CipherFormat::Xc01, true, false, false, true },
        { "one BF01 note left", CipherFormat::Xc01, true, true, false, false },
        { "BF01 chosen", CipherFormat::Bf01, true, false, false, false },
        { "no XC01 check value", CipherFormat::Xc01, false, false, false, false },
        { "a change pending", CipherFormat::Xc01, true, false, true, false },
    };
    KeyCache keys;
    Xc01Params params = NewXc01Params();
    Xc01CheckBytes check;
    ASSERT_TRUE(MakeXc01Check(kOld, params, keys, check));
    // The notes, the fingerprint and the options are set up anew in each round, because a round
    // can leave b.chi in BF01 or end with the fingerprint dropped.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // a.chi and b.chi in XC01 under the check value's salt.
        for (const char* name : { "a.chi", "b.chi" })
            ASSERT_TRUE(StoreNoteCipherFile("text\r\n", Root() + u"\\" + HostNameToWide(name), kOld,
                CipherFormat::Xc01, params, keys));
        if (row.bf01Note)
            store.WriteEncryptedFile("b.chi", "b\r\nbeta", kOld);
        // A journal on disk is all it takes to count as a pending change; no change is run. While
        // it exists its fingerprint may still be needed, though both notes are XC01.
        if (row.pendingChange) {
            PasswordJournal journal;
            journal.root = Root();
            ASSERT_TRUE(MakeFingerprint(kOld, journal.oldFingerprint));
            ASSERT_TRUE(MakeFingerprint(kNew, journal.newFingerprint));
            ASSERT_TRUE(WritePasswordJournal(journal));
        }
        RepositoryOptions options;
        options.cipherFormat = row.format;
        if (row.xc01Check)
            options.xc01Check = check;
        // Fills the registry and the settings, and the returned bytes go into the store's options.
        // All three places start out filled, so the checks below can see a drop that misses one.
        options.fingerprint = StoreFingerprintOf(kOld);
        store.Reopen(options);

        EXPECT_EQ(DropFingerprintWhenAllXc01(ProcessCheckValues(), Root()), row.dropped);
        EXPECT_EQ(StoredFingerprint().has_value(), !row.dropped);
        EXPECT_EQ(Property::Instance().fingerprintPresent, !row.dropped);
        EXPECT_EQ(store.Store().Options().fingerprint.has_value(), !row.dropped);
        // Clears the pending change for the next round. In the rows without a journal this
        // succeeds too, as removing nothing is no error.
        ASSERT_TRUE(RemovePasswordJournal());
    }
}

class PasswordJournalTest : public PasswordChangeFixture
{
protected:
    // The root has a space and a letter outside ASCII, so the round trip also covers the text
    // encoding. EXPECT is used because an ASSERT cannot return from a function with a result.
    static PasswordJournal Sample()
    {
        PasswordJournal journal;
        journal.root = u"\\home\\ann\\Notes \u00e9";
        EXPECT_TRUE(MakeFingerprint("one", journal.oldFingerprint));
        EXPECT_TRUE(MakeFingerprint("two", journal.newFingerprint));
        return journal;
    }
};

TEST_F(PasswordJournalTest, WrittenJournal_ReadsBackTheSame)
{
    // Kept in a variable for the comparison: a second Sample() would have fingerprints with other
    // salts.
    PasswordJournal journal = Sample();
    ASSERT_TRUE(WritePasswordJournal(journal));
    std::optional<PasswordJournal> read = ReadPasswordJournal();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->root, journal.root);
    EXPECT_EQ(read->oldFingerprint, journal.oldFingerprint);
    EXPECT_EQ(read->newFingerprint, journal.newFingerprint);
    ASSERT_TRUE(RemovePasswordJournal());
    EXPECT_FALSE(ReadPasswordJournal());
    EXPECT_TRUE(RemovePasswordJournal()); // nothing to remove is fine
}

TEST_F(PasswordJournalTest, Parse_RefusesEverythingButTheExactLayout)
{
    const std::string good = FormatPasswordJournal(Sample());
    PasswordJournal out;
    ASSERT_TRUE(ParsePasswordJournal(good, out));
    // Index of the first hex digit of the old fingerprint, just past the four characters of
    // "old=".
    const size_t oldAt = good.find("old=") + 4;
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each case damages one thing in a valid journal. Erasing two digits shortens the fingerprint
    // by one byte, from 66 digits to 64, and replacing the first two changes its leading byte. In
    // the swapped lines both positions are looked up in the untouched text and stay right because
    // the replacements have the same length.
    const Case cases[] = {
        { "empty", "" },
        { "other header", "Vellu password change 2" + good.substr(good.find('\n')) },
        { "no last line end", good.substr(0, good.size() - 1) },
        { "trailing bytes", good + "x" },
        { "relative root", std::string(good).replace(good.find("root=") + 5, 1, "x") },
        { "short fingerprint", std::string(good).erase(oldAt, 2) },
        { "not hex", std::string(good).replace(oldAt + 4, 1, "g") },
        { "wrong version", std::string(good).replace(oldAt, 2, "02") },
        { "lines swapped",
            std::string(good)
                .replace(good.find("old="), 3, "new")
                .replace(good.find("new="), 3, "old") },
    };
    for (const Case& c : cases) {
        // Reset first, or the ERROR_INVALID_DATA of the previous case would make this one pass.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ParsePasswordJournal(c.bytes, out)) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.name;
    }
}

TEST_F(PasswordJournalTest, Xc01Journal_ReadsBackAndRefusesWhatIsNoCheckValue)
{
    PasswordJournal journal;
    journal.root = u"\\home\\ann\\Notes";
    journal.xc01 = true;
    KeyCache keys;
    // The two values get parameters of their own, so they differ in salt as well as in password.
    ASSERT_TRUE(MakeXc01Check("one", NewXc01Params(), keys, journal.oldCheck));
    ASSERT_TRUE(MakeXc01Check("two", NewXc01Params(), keys, journal.newCheck));
    const std::string good = FormatPasswordJournal(journal);
    PasswordJournal read;
    ASSERT_TRUE(ParsePasswordJournal(good, read)) << good;
    EXPECT_TRUE(read.xc01);
    EXPECT_EQ(read.root, journal.root);
    EXPECT_EQ(read.oldCheck, journal.oldCheck);
    EXPECT_EQ(read.newCheck, journal.newCheck);

    const size_t oldAt = good.find("old=") + 4;
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The value starts with the four magic bytes, which take 8 hex digits, so the opslimit begins
    // at oldAt + 8. It is stored low byte first, which is why "ff000000" reads as 255.
    const Case cases[] = {
        { "version 1 header", "Vellu password change 1" + good.substr(good.find('\n')) },
        { "short check value", std::string(good).erase(oldAt, 2) },
        // "XC01" in hex is 58433031; another magic is no check value.
        { "wrong magic", std::string(good).replace(oldAt, 2, "59") },
        // opslimit 0x000000ff = 255, over the limit a reader accepts.
        { "huge opslimit", std::string(good).replace(oldAt + 8, 8, "ff000000") },
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ParsePasswordJournal(c.bytes, read)) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.name;
    }
}

TEST_F(PasswordJournalTest, DamagedJournal_IsReportedAsInvalidData)
{
    store.env.WriteHostFile("../data/vellu/PasswordChange.journal", "garbage");
    // Reading gives nothing here, just as with no journal at all. A caller that must not mistake a
    // damaged journal for no pending change has to look at the last error.
    EXPECT_FALSE(ReadPasswordJournal());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

// The front end hands over its settings and its open store: they take the check values
// and decide the format the notes are written in, whatever the process-wide ones hold.
TEST_F(PasswordRegisterTest, TheGivenSettingsAndStoreTakeTheCheckValuesAndSetTheFormat)
{
    store.WriteEncryptedFile("a.chi", "a\r\ntext", kOld);
    // Settings and a store apart from the process-wide ones, opened on the same root. The holders
    // refer to both rather than copying them, as the checks on `settings` and `given` show, so
    // both must outlive the change.
    Property settings;
    Repository given;
    RepositoryOptions xc01;
    xc01.cipherFormat = CipherFormat::Xc01;
    ASSERT_TRUE(given.Init(Root(), xc01));
    const CheckValueHolders holders { settings, given };

    ASSERT_EQ(RegisterPassword(holders, Root(), kOld), RegisterOutcome::Registered);
    EXPECT_TRUE(settings.fingerprintPresent);
    // The given store is set to XC01, so registering makes an XC01 check value. The fingerprint is
    // made as well, while a.chi is still a BF01 note.
    EXPECT_TRUE(settings.xc01CheckPresent);
    ASSERT_TRUE(given.Options().fingerprint);
    EXPECT_TRUE(CheckFingerprint(*given.Options().fingerprint, kOld));
    ASSERT_TRUE(given.Options().xc01Check);
    EXPECT_FALSE(Property::Instance().fingerprintPresent);
    EXPECT_FALSE(Property::Instance().xc01CheckPresent);
    EXPECT_FALSE(store.Store().Options().fingerprint);

    PasswordChange change(holders);
    // A copy, because the fingerprint in `settings` is among the things the change updates while
    // it works with the one it was given.
    FingerprintBytes registered = settings.fingerprint;
    ASSERT_TRUE(change.Prepare(Root(), &registered, kOld, kNew));
    ASSERT_EQ(change.Run(nullptr), PasswordChange::Status::Done);
    change.Commit();
    EXPECT_EQ(change.ChangedCount(), 1u);
    // The process-wide store still has its own options, so the XC01 magic at the start of the file
    // shows that the format came from the given store.
    EXPECT_TRUE(store.env.ReadHostFile("a.chi").starts_with("XC01"));
    // Every note is XC01 now: the BF01 check value is gone from the holders.
    EXPECT_FALSE(settings.fingerprintPresent);
    EXPECT_FALSE(given.Options().fingerprint);
    EXPECT_FALSE(Property::Instance().xc01CheckPresent);
}

} // namespace
