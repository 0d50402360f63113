// SPDX-License-Identifier: GPL-3.0-or-later
// No block of memory is given back while it still holds the password or the plain
// text of an encrypted note: reading, saving, encrypting, decrypting, the fingerprint
// check, a search over the note and a password change, each with every freed block
// scanned.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "passwords/PasswordChange.h"
#include "passwords/PasswordJournal.h"
#include "ScrubAllocator.h"
#include "search/SearchEngine.h"
#include "settings/Property.h"
#include "store/MemoNote.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"
#include "support/ProcessCheckValues.h"

namespace {

// The secrets live in static storage only, so the test itself never frees a copy.
constexpr char16_t kPassword16[] = u"Scrub-Pa55word!";
// The same password as above, one byte per character. Both forms are watched because a conversion
// could leave either one behind.
constexpr char kPassword8[] = "Scrub-Pa55word!";
// This text is part of the original note and of the edited one, so one watch covers the plain text
// before and after a change.
constexpr char kSecret8[] = "TOP SECRET BODY 7f3a9c1e";
constexpr char16_t kSecret16[] = u"TOP SECRET BODY 7f3a9c1e";
// Not watched by the fixture. The password change test adds it, as no other test uses it.
constexpr char kNewPassword8[] = "Scrub-N3w-Pa55word?";
constexpr char kNote8[] = "Title line\r\nTOP SECRET BODY 7f3a9c1e and the quick brown fox";
constexpr char16_t kEdited16[] = u"Title line\r\nTOP SECRET BODY 7f3a9c1e, edited: the quick fox";
// What the file must decrypt to after kEdited16 has been saved.
constexpr char kEdited8[] = "Title line\r\nTOP SECRET BODY 7f3a9c1e, edited: the quick fox";

class ScrubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Watches from the previous test would otherwise pile up, and registering more than 8
        // aborts the process.
        ScrubClearWatches();
        ScrubWatch(kPassword8, std::strlen(kPassword8), "password (code page)");
        // Leaves out the two-byte terminator: 15 characters give 30 bytes. With it, a copy not
        // followed by a zero would be missed.
        ScrubWatch(kPassword16, sizeof kPassword16 - 2, "password (UTF-16)");
        ScrubWatch(kSecret8, std::strlen(kSecret8), "note text (code page)");
        ScrubWatch(kSecret16, sizeof kSecret16 - 2, "note text (UTF-16)");
        ScrubResetFinds();
        // Switched on before the store is created, so writing the encrypted note is already
        // covered.
        ScrubSetScanning(true);
        store = std::make_unique<NoteStoreEnvironment>();
        store->WriteEncryptedFile("Title line.chi", kNote8, kPassword8);
    }

    void TearDown() override
    {
        // Done while scanning is still on, so that memory released by forgetting the password is
        // checked too.
        store->passwords.ForgetPassword();
        // Collected before anything is reported, so the messages built below cannot affect the
        // result.
        std::vector<std::string> finds = ScrubFinds();
        ScrubSetScanning(false);
        // Guards against an empty success: with no block scanned, the absence of finds would prove
        // nothing.
        EXPECT_GT(ScrubScannedBlocks(), 0u);
        for (const std::string& find : finds)
            ADD_FAILURE() << "a freed block held the " << find;
        store.reset();
    }

    static NoteURI U(std::u16string_view path) { return NoteStoreEnvironment::NoteUri(path); }

    std::unique_ptr<NoteStoreEnvironment> store;
};

// Shows that the scanner does detect a leak, without which the clean results of the other tests
// would mean little.
TEST_F(ScrubTest, Scanner_FindsAFreedCopyOfTheSecret)
{
    {
        // At 24 characters the copy is too long for the string's inline buffer, so it sits in a
        // heap block that is freed at the end of the scope.
        std::string copy(kSecret8);
        ASSERT_EQ(copy.size(), std::strlen(kSecret8));
    }
    std::vector<std::string> finds = ScrubFinds();
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0], "note text (code page)");
    // TearDown turns every find into a failure, so the deliberate one is dropped. This also zeroes
    // the count of scanned blocks, and freeing the long harmless string below raises it again for
    // TearDown's check.
    ScrubResetFinds();
    ScrubSetScanning(true);
    {
        std::string other("nothing to see in this long string");
    }
}

TEST_F(ScrubTest, ReadingAndSavingEncryptedNote_FreeNoSecret)
{
    // The prompt's answer must be in place before the first read that needs a password.
    store->prompt.Answer(kPassword16);
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(u"vellu://default/Title line.chi");
    ASSERT_NE(note, nullptr);
    {
        // The scope ends the life of the decrypted holders inside the test body, so their release
        // is scanned before TearDown collects the finds.
        SecureWString text = note->GetMemoBody(&store->passwords);
        ASSERT_FALSE(text.IsNull());
        EXPECT_NE(text.View().find(kSecret16), std::u16string_view::npos);
        SecureAString bytes = note->GetMemoBodyA(&store->passwords);
        EXPECT_EQ(bytes.View(), kNote8);
    }
    {
        SecureWString edited { std::u16string_view(kEdited16) };
        NoteURI newURI;
        std::u16string headline;
        ASSERT_TRUE(store->Store().Update(U(u"Title line.chi"), edited.View(), newURI, headline));
        EXPECT_EQ(headline, u"Title line");
    }
    // Reading the file back with the same password shows that the update was really stored
    // encrypted under it, with the edited text.
    SecureAString stored = store->ReadEncryptedFile("Title line.chi", kPassword8);
    EXPECT_EQ(stored.View(), kEdited8);
}

TEST_F(ScrubTest, DecryptingAndEncryptingNote_FreeNoSecret)
{
    store->Reopen(RepositoryOptions { 0, 0, 1 });
    store->prompt.Answer(kPassword16);
    {
        // Each change of encryption reports where the note lives now in newURI, and the next step
        // must use that. Decrypting and encrypting again thus work as a chain, not on the first
        // name.
        URIOption decrypt(URIOption::kEncryption);
        decrypt.isEncrypted = false;
        ASSERT_TRUE(store->Store().SetOption(U(u"Title line.chi"), decrypt));
        ASSERT_NE(decrypt.newURI, nullptr);
        URIOption encrypt(URIOption::kEncryption);
        encrypt.isEncrypted = true;
        ASSERT_TRUE(store->Store().SetOption(*decrypt.newURI, encrypt));
        ASSERT_NE(encrypt.newURI, nullptr);
        // A random-named note: its headline and a copy of it need the text.
        std::u16string headline;
        ASSERT_TRUE(store->Store().GetHeadline(*encrypt.newURI, headline));
        EXPECT_EQ(headline, u"Title line");
        store->env.MakeHostDir("copies");
        URIOption copy;
        ASSERT_TRUE(store->Store().Copy(*encrypt.newURI, U(u"copies/"), copy));
    }
    {
        URIOption folder(URIOption::kEncryption);
        // Applied to the root folder, this decrypts the encrypted note in it, so the listing below
        // shows "Title line.txt" and no encrypted file.
        folder.isEncrypted = false;
        ASSERT_TRUE(store->Store().SetOption(U(u""), folder));
    }
    EXPECT_EQ(store->env.ListHost(), (std::vector<std::string> { "Title line.txt", "copies" }));
}

TEST_F(ScrubTest, FingerprintCheckOnReadAndWrite_FreesNoSecret)
{
    // Registered before the first read, so both the read and the update run with a fingerprint to
    // check the password against.
    store->RegisterFingerprint(kPassword8);
    store->prompt.Answer(kPassword16);
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(u"vellu://default/Title line.chi");
    {
        SecureWString text = note->GetMemoBody(&store->passwords);
        ASSERT_FALSE(text.IsNull());
        SecureWString edited { std::u16string_view(kEdited16) };
        NoteURI newURI;
        std::u16string headline;
        ASSERT_TRUE(store->Store().Update(U(u"Title line.chi"), edited.View(), newURI, headline));
    }
    // The password matches the fingerprint, so no message box may have been shown.
    EXPECT_TRUE(store->boxes.Calls().empty());
}

TEST_F(ScrubTest, SearchOverEncryptedNote_FreesNoSecret)
{
    store->prompt.Answer(kPassword16);
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(u"vellu://default/Title line.chi");
    ASSERT_NE(note, nullptr);
    {
        SearchEngine engine;
        engine.Init(true, false, &store->passwords);
        std::string error;
        // These words occur only in the encrypted body, so a match proves that the search
        // decrypted the note. The second search covers the path where the whole text is read
        // without a match.
        ASSERT_TRUE(engine.Prepare(u"quick brown", false, error)) << error;
        EXPECT_EQ(engine.Search(*note), MatchResult::Matched);
        ASSERT_TRUE(engine.Prepare(u"no such words", false, error)) << error;
        EXPECT_EQ(engine.Search(*note), MatchResult::NotMatched);
    }
}

TEST_F(ScrubTest, RegisteringAndChangingPassword_FreeNoSecret)
{
    // A fifth watch on top of the four from SetUp, added before the new password is first used.
    ScrubWatch(kNewPassword8, std::strlen(kNewPassword8), "new password (code page)");
    // A second encrypted note in a subfolder makes the change work through more than one file and
    // folder.
    store->WriteEncryptedFile("folder/1234567890123456.chs", kNote8, kPassword8);
    ASSERT_EQ(RegisterPassword(ProcessCheckValues(), store->env.DeviceRoot(), kPassword8),
        RegisterOutcome::Registered);
    {
        PasswordChange change(ProcessCheckValues());
        FingerprintBytes registered = Property::Instance().fingerprint;
        // The steps must run in this order: Prepare gets the registered fingerprint and both
        // passwords, Run converts the notes, and Commit finishes once Run reports Done.
        ASSERT_TRUE(
            change.Prepare(store->env.DeviceRoot(), &registered, kPassword8, kNewPassword8));
        ASSERT_EQ(change.Run(nullptr), PasswordChange::Status::Done);
        change.Commit();
    }
    // The note must open with the new password and hold the same text as before, since only the
    // password changes.
    SecureAString stored = store->ReadEncryptedFile("Title line.chi", kNewPassword8);
    EXPECT_EQ(stored.View(), kNote8);
    // Neither the journal nor any staging file kept a password or the text on disk.
    for (const std::string& name : store->env.ListHost("folder")) {
        std::string bytes = store->env.ReadHostFile("folder/" + name);
        // A search of the raw bytes on disk, which the heap scan cannot see.
        EXPECT_EQ(bytes.find(kSecret8), std::string::npos) << name;
        EXPECT_EQ(bytes.find(kNewPassword8), std::string::npos) << name;
    }
    // After Commit no journal may remain, as one would stand for a change still in progress.
    EXPECT_FALSE(ReadPasswordJournal());
}

} // namespace
