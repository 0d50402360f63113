// SPDX-License-Identifier: GPL-3.0-or-later
// Encrypted notes in XC01 through the repository, as the window reads and writes them:
// the format the options choose, the salt of the password's check value, and the check
// value refusing a wrong password before any note is touched.
#include <gtest/gtest.h>

#include "crypt/KeyCache.h"
#include "crypt/PasswordManager.h"
#include "crypt/Xc01Check.h"
#include "crypt/Xc01Reader.h"
#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "store/MemoNote.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"

namespace {

// Cheap limits: the test is about which salt and check are used, not about their cost.
Xc01Params CheckParams()
{
    Xc01Params params;
    params.opsLimit = 1;
    params.memLimitKiB = 8;
    params.salt.fill(0x42);
    return params;
}

RepositoryOptions Xc01Options(std::string_view password)
{
    RepositoryOptions options;
    options.cipherFormat = CipherFormat::Xc01;
    KeyCache keys;
    Xc01CheckBytes check;
    EXPECT_TRUE(MakeXc01Check(password, CheckParams(), keys, check));
    options.xc01Check = check;
    return options;
}

class Xc01NoteStoreTest : public ::testing::Test
{
protected:
    Xc01NoteStoreTest()
        : store(Xc01Options("pw"))
    { }
    bool SetEncryption(std::u16string_view path, bool encrypt, URIOption& option)
    {
        option.flags = URIOption::kEncryption;
        option.isEncrypted = encrypt;
        return store.Store().SetOption(NoteStoreEnvironment::NoteUri(path), option);
    }

    NoteStoreEnvironment store;
};

TEST_F(Xc01NoteStoreTest, EncryptedNoteIsXc01UnderTheCheckValuesSaltAndReadsBack)
{
    const std::string text = "Diary\r\nsecond line \xC3\xA9";
    store.env.WriteHostFile("Diary.txt", text);
    store.prompt.Answer(u"pw");
    URIOption encrypted;
    ASSERT_TRUE(SetEncryption(u"Diary.txt", true, encrypted)) << GetLastError();
    std::string image = store.env.ReadHostFile("Diary.chi");
    ASSERT_GE(image.size(), kXc01ParamsSize);
    uint8_t expected[kXc01ParamsSize];
    WriteXc01Params(CheckParams(), expected);
    EXPECT_EQ(image.substr(0, kXc01ParamsSize),
        std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    KeyCache keys;
    SecureAString read = DecryptXc01Image(image.data(), image.size(), "pw", keys);
    ASSERT_FALSE(read.IsNull());
    EXPECT_EQ(read.View(), text);

    std::unique_ptr<MemoNote> note = MemoNoteFromURI(u"vellu://default/Diary.chi");
    ASSERT_NE(note, nullptr);
    SecureAString body = note->GetMemoBodyA(&store.passwords);
    ASSERT_FALSE(body.IsNull());
    EXPECT_EQ(body.View(), text);
    EXPECT_TRUE(store.boxes.Calls().empty());
}

// The password manager keeps the keys of its password: the check value and every note
// under its salt cost one derivation, another manager has keys of its own, and
// forgetting the password forgets its keys.
TEST_F(Xc01NoteStoreTest, ManagersKeysServeTheCheckAndEveryNoteAndGoWithThePassword)
{
    store.env.WriteHostFile("One.txt", "One\r\n");
    store.env.WriteHostFile("Two.txt", "Two\r\n");
    store.prompt.Answer(u"pw");
    URIOption encrypted;
    ASSERT_TRUE(SetEncryption(u"One.txt", true, encrypted)) << GetLastError();
    ASSERT_TRUE(SetEncryption(u"Two.txt", true, encrypted)) << GetLastError();
    for (const char16_t* uri : { u"vellu://default/One.chi", u"vellu://default/Two.chi" }) {
        std::unique_ptr<MemoNote> note = MemoNoteFromURI(uri);
        ASSERT_NE(note, nullptr);
        EXPECT_FALSE(note->GetMemoBodyA(&store.passwords).IsNull());
    }
    EXPECT_EQ(store.passwords.Keys().Derivations(), 1u);
    PasswordManager other;
    EXPECT_EQ(other.Keys().Derivations(), 0u);
    EXPECT_NE(&other.Keys(), &store.passwords.Keys());

    store.passwords.ForgetPassword();
    store.prompt.Answer(u"pw");
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(u"vellu://default/One.chi");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetMemoBodyA(&store.passwords).View(), "One\r\n");
    EXPECT_EQ(store.passwords.Keys().Derivations(), 2u);
}

TEST_F(Xc01NoteStoreTest, WrongPasswordIsRefusedByTheCheckValueAndTheNoteStaysPlain)
{
    store.env.WriteHostFile("Plan.txt", "Plan\r\n");
    store.prompt.Answer(u"guess");
    URIOption encrypted;
    EXPECT_FALSE(SetEncryption(u"Plan.txt", true, encrypted));
    // The core says it as a notice; the front end shows it.
    EXPECT_EQ(TakeNotices(),
        (std::vector<Notice> {
            Notice { kMsgMismatch, kMsgMismatchCaption, {}, {}, MB_OK | MB_ICONWARNING } }));
    EXPECT_TRUE(store.boxes.Calls().empty());
    EXPECT_TRUE(store.env.HostExists("Plan.txt"));
    EXPECT_FALSE(store.env.HostExists("Plan.chi"));
    EXPECT_FALSE(store.passwords.HasPassword());
}

} // namespace
