// SPDX-License-Identifier: GPL-3.0-or-later
// The note classes over real files: reading, writing, wiping, decrypting, and the
// password questions they ask.
#include <gtest/gtest.h>

#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "messages/Notice.h"
#include "platform/LastError.h"
#include "settings/Property.h"
#include "store/CryptedMemoNote.h"
#include "store/MemoNote.h"
#include "store/NoteFileWriter.h"
#include "store/PlainMemoNote.h"
#include "support/NoteStoreEnvironment.h"
#include "support/PrintRow.h"

namespace {

// Names each case of a table after its row.
struct RowName
{
    // A template because each table has its own row type and so its own gtest info type; any row
    // with a name member fits. gtest requires the names to be unique within a suite and free of
    // spaces.
    template <typename Info> std::string operator()(const Info& row) const
    {
        return row.param.name;
    }
};

class MemoNoteTest : public ::testing::Test
{
protected:
    // Success and a note are two different things here: a path that is no note still gives true,
    // with a null pointer. Callers that pass such a path must check the result before using it.
    std::unique_ptr<MemoNote> FromPath(std::u16string_view path)
    {
        std::unique_ptr<MemoNote> note;
        EXPECT_TRUE(MemoNoteFromPath(path, note));
        return note;
    }

    NoteStoreEnvironment store;
};

// When made is false, the test stops after checking for null, so encrypted and icon are not looked
// at in those rows.
struct KindRow
{
    const char* name;
    const char16_t* path;
    bool made;
    bool encrypted;
    int icon;
};
VELLU_PRINTABLE_ROW(KindRow)

const KindRow kKindRows[] = {
    { "PlainNote", u"memo.txt", true, false, 2 },
    { "UpperCasePlainNote", u"dir\\A.TXT", true, false, 2 },
    { "TitledCipherNote", u"plan.chi", true, true, 3 },
    { "RandomCipherNoteInUpperCase", u"x.CHS", true, true, 3 },
    { "CaretFileIsNoNote", u"note.txt.tdt", false, false, 0 },
    { "OtherFileIsNoNote", u"readme.doc", false, false, 0 },
    { "BareExtensionIsNoNote", u"sub\\.txt", false, false, 0 },
};

class MemoNoteKindTest : public MemoNoteTest, public ::testing::WithParamInterface<KindRow>
{
};

TEST_P(MemoNoteKindTest, FactoryChoosesClassByExtension)
{
    const KindRow& row = GetParam();
    std::unique_ptr<MemoNote> note = FromPath(row.path);
    // Compares both ways, so a note made for a file that is none fails just as a missing note
    // does.
    ASSERT_EQ(note != nullptr, row.made);
    if (!note)
        return;
    EXPECT_EQ(note->IsEncrypted(), row.encrypted);
    EXPECT_EQ(note->GetMemoIcon(), row.icon);
    // The extension is the one of the class and not of the path: A.TXT gives ".txt" and x.CHS
    // gives ".chi". The path itself keeps its spelling.
    EXPECT_EQ(note->GetExtension(), row.encrypted ? u".chi" : u".txt");
    EXPECT_EQ(note->GetMemoPath(), row.path);
}

INSTANTIATE_TEST_SUITE_P(Names, MemoNoteKindTest, ::testing::ValuesIn(kKindRows), RowName());

TEST_F(MemoNoteTest, FromPath_RefusesPathLongerThanLimit)
{
    // With the four characters of ".txt" the path is one over the limit, kMaxNotePathChars - 3 +
    // 4. Taking one character off brings it exactly to the limit, which is still accepted.
    std::u16string longPath(kMaxNotePathChars - 3, u'a');
    longPath += u".txt";
    std::unique_ptr<MemoNote> note;
    EXPECT_FALSE(MemoNoteFromPath(longPath, note));
    EXPECT_EQ(note, nullptr);
    longPath.erase(0, 1);
    EXPECT_TRUE(MemoNoteFromPath(longPath, note));
    EXPECT_NE(note, nullptr);
}

TEST_F(MemoNoteTest, FromURI_TurnsSlashesIntoBackslashes)
{
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(u"vellu://default/work/plans/memo.txt");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetMemoPath(), u"work\\plans\\memo.txt");
    EXPECT_EQ(note->GetURI(), u"vellu://default/work/plans/memo.txt");
}

// One null result stands for five different refusals: a folder, a foreign extension, a virtual
// folder, a path that climbs out of the root, and text that is no URI.
TEST_F(MemoNoteTest, FromURI_YieldsNothingForFoldersOtherFilesAndEscapes)
{
    EXPECT_EQ(MemoNoteFromURI(u"vellu://default/work/"), nullptr);
    EXPECT_EQ(MemoNoteFromURI(u"vellu://default/readme.doc"), nullptr);
    EXPECT_EQ(MemoNoteFromURI(u"vellu://@vfolder/x/a.txt"), nullptr);
    EXPECT_EQ(MemoNoteFromURI(u"vellu://default/../outside.txt"), nullptr);
    EXPECT_EQ(MemoNoteFromURI(u"not a uri"), nullptr);
}

TEST_F(MemoNoteTest, PlainNote_EmptyFileReadsAsEmptyText)
{
    store.env.WriteHostFile("empty.txt", "");
    SecureWString text = FromPath(u"empty.txt")->GetMemoBody(&store.passwords);
    // Null means that reading failed, so an empty note has to come back as a text of length 0 that
    // is not null. Mixing the two up would show an empty note as an error.
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text.Length(), 0u);
}

TEST_F(MemoNoteTest, PlainNote_ReadsBytesAndTextEndsAtFirstNul)
{
    // The length is given because the literal contains a NUL: five characters, the NUL and the six
    // of "hidden" make 12. GetMemoBodyA returns all 12 bytes, GetMemoBody only the five before the
    // NUL.
    store.env.WriteHostFile("n.txt", std::string("ab\r\nc\0hidden", 12));
    std::unique_ptr<MemoNote> note = FromPath(u"n.txt");
    SecureAString bytes = note->GetMemoBodyA(&store.passwords);
    EXPECT_EQ(bytes.View(), std::string_view("ab\r\nc\0hidden", 12));
    SecureWString text = note->GetMemoBody(&store.passwords);
    EXPECT_EQ(text.View(), u"ab\r\nc");
}

TEST_F(MemoNoteTest, PlainNote_MissingFileFails)
{
    EXPECT_TRUE(FromPath(u"missing.txt")->GetMemoBody(&store.passwords).IsNull());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(MemoNoteTest, PlainNote_SaveOverLongerContentLeavesExactlyNewBytes)
{
    store.env.WriteHostFile("n.txt", "a much longer old content\r\nwith two lines");
    std::unique_ptr<MemoNote> note = FromPath(u"n.txt");
    // The old content is longer than the new, so any part of it that survived the save would show
    // behind "new".
    ASSERT_TRUE(note->SaveData(&store.passwords, "new", note->GetFullPath()));
    EXPECT_EQ(store.env.ReadHostFile("n.txt"), "new");
}

TEST_F(MemoNoteTest, BaseNote_OperationsOfOtherKindsFail)
{
    PlainMemoNote plain;
    ASSERT_TRUE(plain.SetMemoPath(u"p.txt"));
    std::u16string headline;
    // A plain note has nothing to decrypt, so the call gives null and sets an error code for the
    // caller to check.
    EXPECT_EQ(plain.Decrypt(&store.passwords, headline, FolderFlush::Now, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
}

TEST_F(MemoNoteTest, DeleteMemoData_RemovesNoteAndCaretFile)
{
    store.env.WriteHostFile("d/n.txt", "secret words");
    // The caret file carries the full note name plus ".tdt" and must go with its note. Its five
    // bytes include zeros, hence the explicit length.
    store.env.WriteHostFile("d/n.txt.tdt", std::string("\x01\x02\0\0\0", 5));
    ASSERT_TRUE(FromPath(u"d\\n.txt")->DeleteMemoData());
    EXPECT_TRUE(store.env.ListHost("d").empty());
}

// The sizes cover an empty file, both sides of 64 bytes, and 196609 bytes, one more than 3 x
// 65536, so that a wipe done in pieces must also reach a short last piece.
struct WipeRow
{
    const char* name;
    size_t size;
};
VELLU_PRINTABLE_ROW(WipeRow)

const WipeRow kWipeRows[] = {
    { "Empty", 0 },
    { "SixtyThreeBytes", 63 },
    { "SixtyFourBytes", 64 },
    { "OverThreeBlocks", 3 * 64 * 1024 + 1 },
};

class WipeTest : public MemoNoteTest, public ::testing::WithParamInterface<WipeRow>
{
};

// The delete is failed on purpose, so the wiped file can be looked at: it went to a
// hidden name first (so no damaged note ever shows) and holds exactly as many zeros.
TEST_P(WipeTest, WipeAndDeleteFile_ZeroesWholeContentUnderHiddenName)
{
    const WipeRow& row = GetParam();
    store.env.WriteHostFile("w.txt", std::string(row.size, 'x'));
    // Lets every step pass except Remove. There it sets the error itself before returning false,
    // as a delete that really failed would leave one behind.
    StoreFaultHook previous = SetStoreFaultHook([this](StoreStep step) {
        if (step != StoreStep::Remove)
            return true;
        // By the time of the removal the visible name must be gone, so the rename has to come
        // before it.
        EXPECT_FALSE(store.env.HostExists("w.txt"));
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    });
    EXPECT_FALSE(WipeAndDeleteFile(store.env.DeviceRoot() + u"\\w.txt"));
    SetStoreFaultHook(previous);
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { ".vellu-wipe-w.txt" });
    // An equal length matters as much as the zeros: a file cut short before being overwritten
    // would leave old content in blocks that no longer belong to it.
    EXPECT_EQ(store.env.ReadHostFile(".vellu-wipe-w.txt"), std::string(row.size, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WipeTest, ::testing::ValuesIn(kWipeRows), RowName());

TEST_F(MemoNoteTest, WipeAndDeleteFile_DeletesTheFile)
{
    store.env.WriteHostFile("w.txt", "abc");
    EXPECT_TRUE(WipeAndDeleteFile(store.env.DeviceRoot() + u"\\w.txt"));
    EXPECT_FALSE(store.env.HostExists("w.txt"));
}

// ---- encrypted notes ----

TEST_F(MemoNoteTest, CryptedNote_ReadsWithPromptedPasswordAndAsksOnlyOnce)
{
    store.WriteEncryptedFile("a.chi", "first\r\nnote", "pw");
    store.WriteEncryptedFile("b.chs", "second", "pw");
    // Only one answer is queued for two notes, so the second read has to work with the password
    // kept from the first. It also shows that .chi and .chs notes share one password.
    store.prompt.Answer(u"pw");
    EXPECT_EQ(FromPath(u"a.chi")->GetMemoBody(&store.passwords).View(), u"first\r\nnote");
    EXPECT_EQ(FromPath(u"b.chs")->GetMemoBody(&store.passwords).View(), u"second");
    ASSERT_EQ(store.prompt.CallCount(), 1);
    // Reading asks for the password once, without a second entry to confirm it: a typo here only
    // fails to open the note. Saving asks differently, see the save test below.
    EXPECT_FALSE(store.prompt.Requests()[0].confirm);
}

TEST_F(MemoNoteTest, CryptedNote_WrongPasswordFailsAndForgetsIt)
{
    // No fingerprint is registered, so nothing can reject the password before it is tried on the
    // file. After the failure it must not stay held, or the next read would use it again without
    // asking.
    store.WriteEncryptedFile("a.chi", "text", "right");
    store.prompt.Answer(u"wrong");
    EXPECT_TRUE(FromPath(u"a.chi")->GetMemoBody(&store.passwords).IsNull());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
    EXPECT_FALSE(store.passwords.HasPassword());
}

TEST_F(MemoNoteTest, CryptedNote_CancelledPromptReadsNothing)
{
    store.WriteEncryptedFile("a.chi", "text", "pw");
    store.prompt.Cancel();
    EXPECT_TRUE(FromPath(u"a.chi")->GetMemoBody(&store.passwords).IsNull());
    // A cancelled prompt must stay distinguishable from a wrong password, so that the user is not
    // told of a mistake never made.
    EXPECT_NE(GetLastError(), ERROR_INVALID_PASSWORD);
}

TEST_F(MemoNoteTest, CryptedNote_FingerprintMismatchAnsweredNoForgetsAndOpensNothing)
{
    // The note really is encrypted with "typo", so the password would open it. Only the
    // fingerprint of "right" objects, and the answer no must stop the read even though decryption
    // would have worked.
    store.WriteEncryptedFile("a.chi", "text", "typo");
    store.RegisterFingerprint("right");
    store.prompt.Answer(u"typo");
    store.prompt.AnswerMismatch(false);
    EXPECT_TRUE(FromPath(u"a.chi")->GetMemoBody(&store.passwords).IsNull());
    EXPECT_FALSE(store.passwords.HasPassword());
    EXPECT_EQ(store.prompt.MismatchCount(), 1);
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
}

TEST_F(MemoNoteTest, CryptedNote_FingerprintMismatchAnsweredYesReadsOnceThenForgets)
{
    store.WriteEncryptedFile("a.chi", "text", "typo");
    store.RegisterFingerprint("right");
    store.prompt.Answer(u"typo");
    store.prompt.AnswerMismatch(true);
    EXPECT_EQ(FromPath(u"a.chi")->GetMemoBody(&store.passwords).View(), u"text");
    // Answering yes covers this one read: the text is returned, but the password that differs from
    // the registered one is not kept for later notes or saves.
    EXPECT_FALSE(store.passwords.HasPassword());
}

TEST_F(MemoNoteTest, CryptedNote_MatchingFingerprintAsksNothing)
{
    store.WriteEncryptedFile("a.chi", "text", "right");
    store.RegisterFingerprint("right");
    store.prompt.Answer(u"right");
    EXPECT_EQ(FromPath(u"a.chi")->GetMemoBody(&store.passwords).View(), u"text");
    EXPECT_EQ(store.prompt.MismatchCount(), 0);
}

TEST_F(MemoNoteTest, CryptedNote_SaveAsksWithConfirmationAndWritesCipherFile)
{
    // The file does not exist yet; the class is chosen from the name alone, so a note object can
    // be made before its first save.
    std::unique_ptr<MemoNote> note = FromPath(u"s.chi");
    store.prompt.Answer(u"pw");
    ASSERT_TRUE(note->SaveData(&store.passwords, "saved text", note->GetFullPath()));
    ASSERT_EQ(store.prompt.CallCount(), 1);
    // A save asks for confirmation, since a mistyped password would lock the new text under
    // something the user does not know.
    EXPECT_TRUE(store.prompt.Requests()[0].confirm);
    // The first four bytes mark the file as encrypted; the read-back below then proves that the
    // rest can be decrypted with the same password.
    EXPECT_EQ(store.env.ReadHostFile("s.chi").substr(0, 4), "BF01");
    EXPECT_EQ(store.ReadEncryptedFile("s.chi", "pw").View(), "saved text");
}

TEST_F(MemoNoteTest, CryptedNote_SaveWithMismatchingFingerprintRefusesAndLeavesFile)
{
    // These bytes are no valid cipher file, which does not matter: the refusal must come before
    // anything is written, so they have to be found unchanged.
    store.env.WriteHostFile("s.chi", "old bytes");
    store.RegisterFingerprint("right");
    store.prompt.Answer(u"wrong");
    std::unique_ptr<MemoNote> note = FromPath(u"s.chi");
    EXPECT_FALSE(note->SaveData(&store.passwords, "new", note->GetFullPath()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
    EXPECT_EQ(store.env.ReadHostFile("s.chi"), "old bytes");
    EXPECT_FALSE(store.passwords.HasPassword());
    EXPECT_EQ(store.prompt.MismatchCount(), 0); // a write is refused, never asked
    EXPECT_EQ(TakeNotices(),
        (std::vector<Notice> {
            Notice { kMsgMismatch, kMsgMismatchCaption, {}, {}, MB_OK | MB_ICONWARNING } }));
}

TEST_F(MemoNoteTest, CryptedNote_DecryptWithKeepTitleNumbersAgainstExistingPlainNote)
{
    store.Reopen(RepositoryOptions { 1, 0, 0 }); // keep title: the store takes it when opened
    store.WriteEncryptedFile("f/plan.chi", "other first line\r\nbody", "pw");
    // Takes the name that the kept title would give, so the decrypted note has to move on to
    // plan(1).txt. The headline follows the number and becomes "plan(1)", although the first line
    // of the text is a different one.
    store.env.WriteHostFile("f/plan.txt", "existing");
    store.prompt.Answer(u"pw");
    std::u16string headline;
    std::unique_ptr<MemoNote> plain
        = FromPath(u"f\\plan.chi")->Decrypt(&store.passwords, headline, FolderFlush::Now, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsEncrypted());
    EXPECT_EQ(plain->GetMemoPath(), u"f\\plan(1).txt");
    EXPECT_EQ(headline, u"plan(1)");
    EXPECT_EQ(store.env.ReadHostFile("f/plan(1).txt"), "other first line\r\nbody");
    EXPECT_EQ(store.env.ReadHostFile("f/plan.txt"), "existing");
    // Decrypt only adds the plain file; the encrypted one is still there afterwards, and removing
    // it is left to the caller.
    EXPECT_TRUE(store.env.HostExists("f/plan.chi"));
}

TEST_F(MemoNoteTest, CryptedNote_DecryptWithoutKeepTitleNamesAfterText)
{
    // The file name says nothing about the content, and with the title not kept the new name comes
    // from the first line, "Shopping". Both files are in the root afterwards.
    store.WriteEncryptedFile("1234567890123456.chs", "Shopping\r\nmilk", "pw");
    store.prompt.Answer(u"pw");
    std::u16string headline;
    std::unique_ptr<MemoNote> plain
        = FromPath(u"1234567890123456.chs")
              ->Decrypt(&store.passwords, headline, FolderFlush::Now, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetMemoPath(), u"Shopping.txt");
    EXPECT_EQ(headline, u"Shopping");
    EXPECT_EQ(store.env.ListHost(),
        (std::vector<std::string> { "1234567890123456.chs", "Shopping.txt" }));
}

} // namespace
