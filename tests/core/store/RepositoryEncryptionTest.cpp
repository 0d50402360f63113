// SPDX-License-Identifier: GPL-3.0-or-later
// Encrypting and decrypting notes and folders through the repository.
#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "store/NoteFileWriter.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"

namespace {

using Names = std::vector<std::string>;

class RepositoryEncryptionTest : public ::testing::Test
{
protected:
    static NoteURI U(std::u16string_view path) { return NoteStoreEnvironment::NoteUri(path); }

    // The option carries the request in and the result out: after the call newURI and newHeadline
    // describe the note under its new name. Tests therefore pass a fresh one for each call.
    bool SetEncryption(std::u16string_view path, bool encrypt, URIOption& option)
    {
        // Replaces the flags as a whole, so encryption is the one thing SetOption is asked to
        // change.
        option.flags = URIOption::kEncryption;
        option.isEncrypted = encrypt;
        return store.Store().SetOption(U(path), option);
    }

    NoteStoreEnvironment store;
};

TEST_F(RepositoryEncryptionTest, SetOption_WithoutEncryptionFlagDoesNothing)
{
    store.env.WriteHostFile("n.txt", "n");
    URIOption option(URIOption::kSafeFileName);
    // The field says encrypt, but the flags don't name it, and the flags decide. No answer is
    // queued for a password either, as none should be asked for.
    option.isEncrypted = true;
    ASSERT_TRUE(store.Store().SetOption(U(u"n.txt"), option));
    EXPECT_EQ(store.env.ListHost(), Names { "n.txt" });
}

TEST_F(RepositoryEncryptionTest, EncryptThenDecrypt_KeepsTextAndRemovesOldFiles)
{
    // The literal is split because c is a hex digit: written in one piece, \xa9 and the c of
    // "clair" would be read as a single, too large escape.
    const std::string text = "Groceries\r\nmilk, eggs\r\n\xc3\xa9"
                             "clair";
    store.env.WriteHostFile("f/Groceries.txt", text);
    // The length is given because the bytes hold zeros, at which a plain literal would end.
    store.env.WriteHostFile("f/Groceries.txt.tdt", std::string("\x01\x02\0\0\0", 5));
    // One answer serves both directions, since the password is remembered after the encryption.
    // The call count at the end of the test checks this.
    store.prompt.Answer(u"pw");

    URIOption encrypted;
    ASSERT_TRUE(SetEncryption(u"f/Groceries.txt", true, encrypted));
    ASSERT_NE(encrypted.newURI, nullptr);
    EXPECT_EQ(encrypted.newURI->GetFullURI(), u"vellu://default/f/Groceries.chi");
    EXPECT_EQ(*encrypted.newHeadline, u"Groceries");
    // The listing also shows that the .tdt file went with the old note; it belongs to a name that
    // no longer exists.
    EXPECT_EQ(store.env.ListHost("f"), Names { "Groceries.chi" });
    EXPECT_EQ(store.ReadEncryptedFile("f/Groceries.chi", "pw").View(), text);
    // Encrypting asks for the password twice over, as a typing mistake could not be undone later.
    EXPECT_TRUE(store.prompt.Requests()[0].confirm);

    URIOption decrypted;
    ASSERT_TRUE(SetEncryption(u"f/Groceries.chi", false, decrypted));
    EXPECT_EQ(decrypted.newURI->GetFullURI(), u"vellu://default/f/Groceries.txt");
    EXPECT_EQ(*decrypted.newHeadline, u"Groceries");
    EXPECT_EQ(store.env.ListHost("f"), Names { "Groceries.txt" });
    EXPECT_EQ(store.env.ReadHostFile("f/Groceries.txt"), text);
    EXPECT_EQ(store.prompt.CallCount(), 1);
}

// The old file's bytes are overwritten before it goes: the delete is failed on purpose
// so that what was left behind can be looked at.
TEST_F(RepositoryEncryptionTest, EncryptNote_WipesPlainFileAndReportsFailedDelete)
{
    store.env.WriteHostFile("n.txt", "n\r\nsecret");
    store.prompt.Answer(u"pw");
    StoreFaultHook previous = SetStoreFaultHook([](StoreStep step) {
        // Only the removal fails; staging, writing and placing the encrypted note go through as
        // usual.
        if (step != StoreStep::Remove)
            return true;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    });
    URIOption option;
    // Returns false although the encrypted note is complete. The error code tells this case apart
    // from a failure that changed nothing.
    EXPECT_FALSE(SetEncryption(u"n.txt", true, option));
    SetStoreFaultHook(previous);
    EXPECT_EQ(GetLastError(), VELLU_ERR_OLD_FILE_NOT_DELETED);
    // The result is filled in despite the failure, so the caller can move on to the new note
    // instead of holding a URI whose file is gone.
    ASSERT_NE(option.newURI, nullptr);
    EXPECT_EQ(option.newURI->GetFullURI(), u"vellu://default/n.chi");
    // The damaged old file is out of sight: only the good encrypted twin shows.
    EXPECT_FALSE(store.env.HostExists("n.txt"));
    // The wiped file keeps its length: n, CR, LF and the six letters of "secret" make 9 bytes, all
    // zero now. It lies under another name, so it isn't listed as a note.
    EXPECT_EQ(store.env.ReadHostFile(".vellu-wipe-n.txt"), std::string(9, '\0'));
    EXPECT_EQ(store.ReadEncryptedFile("n.chi", "pw").View(), "n\r\nsecret");
}

TEST_F(RepositoryEncryptionTest, EncryptNote_WithSafeFileNameDrawsRandomName)
{
    // The third option is the one that asks for random names; the other two stay off.
    store.Reopen(RepositoryOptions { 0, 0, 1 });
    store.env.WriteHostFile("d/Title.txt", "Title\r\nbody");
    store.prompt.Answer(u"pw");
    URIOption option;
    ASSERT_TRUE(SetEncryption(u"d/Title.txt", true, option));
    Names names = store.env.ListHost("d");
    // Must hold before names[0] is read below.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].size(), 20u);
    EXPECT_EQ(names[0].substr(16), ".chs");
    // The first character that isn't a digit is the dot at index 16. Sixteen digits and the four
    // characters of .chs make the 20 checked above.
    EXPECT_EQ(names[0].find_first_not_of("0123456789"), 16u);
    // A random name says nothing about the note, so the headline comes from the first line of the
    // text.
    EXPECT_EQ(*option.newHeadline, u"Title");
    EXPECT_EQ(option.newURI->GetFullURI(), u"vellu://default/d/" + U16(names[0]));
    EXPECT_EQ(store.ReadEncryptedFile("d/" + names[0], "pw").View(), "Title\r\nbody");
}

TEST_F(RepositoryEncryptionTest, EncryptNote_KeepTitleNamesAfterFileNotText)
{
    // The first option makes the new name follow the old file name. The first line differs from it
    // on purpose, to show which of the two is used.
    store.Reopen(RepositoryOptions { 1, 0, 0 });
    store.env.WriteHostFile("name.txt", "other first line");
    store.env.WriteHostFile("name.chi", "taken");
    store.prompt.Answer(u"pw");
    URIOption option;
    ASSERT_TRUE(SetEncryption(u"name.txt", true, option));
    // The name is taken, so the new note gets a number, and the existing one stays. In the sorted
    // listing "(" comes before ".", hence the order. The outer parentheses keep the comma from
    // splitting the macro's arguments.
    EXPECT_EQ(store.env.ListHost(), (Names { "name(1).chi", "name.chi" }));
    EXPECT_EQ(*option.newHeadline, u"name(1)");
}

TEST_F(RepositoryEncryptionTest, EncryptNote_CancelledPasswordChangesNothing)
{
    store.env.WriteHostFile("n.txt", "n");
    store.prompt.Cancel();
    URIOption option;
    EXPECT_FALSE(SetEncryption(u"n.txt", true, option));
    EXPECT_EQ(store.env.ListHost(), Names { "n.txt" });
    EXPECT_EQ(store.env.ReadHostFile("n.txt"), "n");
    // Stays null when no new file was made, so a caller can tell by it whether there is a note to
    // switch to.
    EXPECT_EQ(option.newURI, nullptr);
}

TEST_F(RepositoryEncryptionTest, DecryptNote_WrongPasswordChangesNothing)
{
    store.WriteEncryptedFile("c.chi", "c", "right");
    store.prompt.Answer(u"wrong");
    URIOption option;
    EXPECT_FALSE(SetEncryption(u"c.chi", false, option));
    // The password is checked before a plain file is written; the listing below would show a
    // half-made c.txt.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
    EXPECT_EQ(store.env.ListHost(), Names { "c.chi" });
}

TEST_F(RepositoryEncryptionTest, DecryptNote_PlainNoteCannotBeDecrypted)
{
    store.env.WriteHostFile("n.txt", "n");
    URIOption option;
    // Asking for the state a single note already has is a failure, whereas a folder passes over
    // such notes and succeeds.
    EXPECT_FALSE(SetEncryption(u"n.txt", false, option));
    EXPECT_EQ(store.env.ListHost(), Names { "n.txt" });
}

TEST_F(RepositoryEncryptionTest, EncryptFolder_TouchesOnlyPlainNotes)
{
    store.env.WriteHostFile("f/a.txt", "a");
    store.WriteEncryptedFile("f/b.chi", "b", "pw");
    // Kept to compare byte for byte: a note that is already encrypted must be left alone and not
    // be written anew under the same password.
    std::string cipherBefore = store.env.ReadHostFile("f/b.chi");
    store.env.WriteHostFile("f/sub/c.txt", "c");
    store.env.WriteHostFile("f/sub/readme.doc", "doc");
    store.prompt.Answer(u"pw");
    URIOption option;
    ASSERT_TRUE(SetEncryption(u"f/", true, option));
    EXPECT_EQ(store.env.ListHost("f"), (Names { "a.chi", "b.chi", "sub" }));
    // Files that aren't notes are skipped without making the walk fail, and subfolders are
    // included.
    EXPECT_EQ(store.env.ListHost("f/sub"), (Names { "c.chi", "readme.doc" }));
    EXPECT_EQ(store.env.ReadHostFile("f/b.chi"), cipherBefore);
    EXPECT_EQ(store.ReadEncryptedFile("f/a.chi", "pw").View(), "a");
    EXPECT_EQ(store.ReadEncryptedFile("f/sub/c.chi", "pw").View(), "c");
    // One request covers the whole tree, however many notes it holds.
    EXPECT_EQ(store.prompt.CallCount(), 1);
}

TEST_F(RepositoryEncryptionTest, DecryptFolder_TurnsEveryCipherNotePlain)
{
    store.WriteEncryptedFile("f/a.chi", "a", "pw");
    store.WriteEncryptedFile("f/sub/1234123412341234.chs", "Random\r\nr", "pw");
    store.env.WriteHostFile("f/plain.txt", "p");
    store.prompt.Answer(u"pw");
    URIOption option;
    ASSERT_TRUE(SetEncryption(u"f/", false, option));
    EXPECT_EQ(store.env.ListHost("f"), (Names { "a.txt", "plain.txt", "sub" }));
    // The random name has no title to offer, so the plain file is named after the first line of
    // the decrypted text.
    EXPECT_EQ(store.env.ListHost("f/sub"), Names { "Random.txt" });
    EXPECT_EQ(store.env.ReadHostFile("f/sub/Random.txt"), "Random\r\nr");
    // Decrypting asks without confirmation, since a wrong password shows itself when the note is
    // opened.
    EXPECT_FALSE(store.prompt.Requests()[0].confirm);
}

TEST_F(RepositoryEncryptionTest, EncryptFolder_CancelledPasswordGivesCodeAndChangesNothing)
{
    store.env.WriteHostFile("f/a.txt", "a");
    store.env.WriteHostFile("f/sub/c.txt", "c");
    store.prompt.Cancel();
    URIOption option;
    EXPECT_FALSE(SetEncryption(u"f/", true, option));
    // For a folder the cancelled prompt has its own code. It comes before the first note is
    // touched, so the tree is as it was.
    EXPECT_EQ(GetLastError(), VELLU_ERR_NO_PASSWORD);
    EXPECT_EQ(store.env.ListHost("f"), (Names { "a.txt", "sub" }));
    EXPECT_EQ(store.env.ListHost("f/sub"), Names { "c.txt" });
}

TEST_F(RepositoryEncryptionTest, DecryptFolder_WrongPasswordCountsFailuresAndKeepsFiles)
{
    store.WriteEncryptedFile("f/a.chi", "a", "right");
    store.WriteEncryptedFile("f/b.chi", "b", "right");
    store.prompt.Answer(u"wrong"); // before the walk; forgotten after the first note
    store.prompt.Answer(u"wrong"); // asked again for the second
    URIOption option;
    EXPECT_FALSE(SetEncryption(u"f/", false, option));
    // One bad note doesn't end the walk. It goes on to the next, and a single code at the end
    // stands for all that failed.
    EXPECT_EQ(GetLastError(), VELLU_ERR_SOME_NOTES_FAILED);
    EXPECT_EQ(store.env.ListHost("f"), (Names { "a.chi", "b.chi" }));
}

} // namespace

namespace {

// A note in another encoding than the code page (Latin-1 under UTF-8) keeps its bytes
// through encryption and back, and its file name never takes a replacement character.
TEST_F(RepositoryEncryptionTest, UndecodableBytes_SurviveEncryptAndDecryptUnderTheOldName)
{
    std::string withNul = "caf\xe9 au lait\r\nna\xefve ";
    // Added by itself, because a std::string made from a literal stops at the first zero byte.
    // With it the note shows that lengths, not terminators, decide how much is written.
    withNul.push_back('\0');
    withNul += " after NUL";
    store.env.WriteHostFile("Menu.txt", withNul);
    store.prompt.Answer(u"pw");
    URIOption encrypted;
    ASSERT_TRUE(SetEncryption(u"Menu.txt", true, encrypted));
    // The first line can't be decoded, so the note keeps its stem Menu instead of a name with a
    // replacement character in it.
    EXPECT_EQ(store.env.ListHost(), Names { "Menu.chi" });
    SecureAString inside = store.ReadEncryptedFile("Menu.chi", "pw");
    EXPECT_EQ(std::string(inside.View()), withNul);
    URIOption decrypted;
    ASSERT_TRUE(SetEncryption(u"Menu.chi", false, decrypted));
    EXPECT_EQ(store.env.ListHost(), Names { "Menu.txt" });
    EXPECT_EQ(store.env.ReadHostFile("Menu.txt"), withNul);
}

} // namespace

// Two notes of the same text are two notes: the second must not be taken for the
// unfinished removal of the first one's successor, written a moment ago by the same run.
TEST_F(RepositoryEncryptionTest, Folder_TwoNotesOfTheSameText_StayTwo)
{
    struct Row
    {
        const char* name;
        RepositoryOptions options;
        bool encrypt;
        Names before; // written plain or, for a decrypt, encrypted
        size_t after; // notes of the other kind at the end, and nothing else
    };
    const Row rows[] = {
        { "encrypt, named after the text", RepositoryOptions {}, true,
            { "Same.txt", "Same(1).txt" }, 2 },
        { "encrypt, random names", RepositoryOptions { 0, 0, 1 }, true,
            { "Same.txt", "Same(1).txt" }, 2 },
        { "decrypt", RepositoryOptions {}, false, { "Same.chi", "Same(1).chi" }, 2 },
        { "decrypt, random names", RepositoryOptions {}, false,
            { "1111222233334444.chs", "5555666677778888.chs" }, 2 },
    };
    int folderNumber = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store.Reopen(row.options);
        // Each row works in a folder of its own, f1 to f4, so the notes of one row can't be
        // counted in the next.
        const std::string folder = "f" + std::to_string(++folderNumber);
        for (const std::string& name : row.before) {
            if (row.encrypt)
                store.env.WriteHostFile(folder + "/" + name, "Same\r\nbody");
            else
                store.WriteEncryptedFile(folder + "/" + name, "Same\r\nbody", "pw");
        }
        store.prompt.Answer(u"pw");
        URIOption option;
        ASSERT_TRUE(SetEncryption(U16(folder) + u"/", row.encrypt, option));
        Names names = store.env.ListHost(folder);
        // The exact count is the point of the test: if the second note were taken for a leftover
        // of the first, one file would remain.
        ASSERT_EQ(names.size(), row.after);
        for (const std::string& name : names) {
            if (row.encrypt) {
                // Matches .chi and .chs alike, as the rows cover both titled and random names.
                EXPECT_NE(name.find(".ch"), std::string::npos) << name;
                EXPECT_EQ(
                    store.ReadEncryptedFile(folder + "/" + name, "pw").View(), "Same\r\nbody");
            } else {
                EXPECT_NE(name.find(".txt"), std::string::npos) << name;
                EXPECT_EQ(store.env.ReadHostFile(folder + "/" + name), "Same\r\nbody");
            }
        }
    }
}
