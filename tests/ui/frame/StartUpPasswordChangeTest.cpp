// SPDX-License-Identifier: GPL-3.0-or-later
// A password change that a crash stopped is offered at the next start, before any note
// is opened; accepting it finishes the change and the window then holds the new password.
#include "crypt/CryptManager.h"
#include "crypt/Fingerprint.h"
#include "FrameFixture.h"
#include "passwords/PasswordJournal.h"

namespace {

class StartUpPasswordChangeTest : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        for (const char* path : { "a.chi", "work/b.chi" }) {
            CryptManager crypt;
            crypt.Init(std::string_view(path) == "a.chi" ? "new" : "old"); // one done already
            SecureAString image = crypt.EncryptBuffer(std::string(path) + "\r\ntext");
            env.WriteHostFile(path, image.View());
        }
        ASSERT_TRUE(MakeFingerprint("old", oldFingerprint));
        journal.root = env.DeviceRoot();
        journal.oldFingerprint = oldFingerprint;
        ASSERT_TRUE(MakeFingerprint("new", journal.newFingerprint));
        ASSERT_TRUE(WritePasswordJournal(journal));
    }
    void Start()
    {
        StartFrame([this](Property& property) {
            property.fingerprint = oldFingerprint;
            property.fingerprintPresent = true;
            // Settings from before XC01 existed: the notes stay BF01.
            property.cipherFormat = Property::kCipherBf01;
        });
    }
    bool Opens(const std::string& path, std::string_view password) const
    {
        CryptManager crypt;
        crypt.Init(password);
        std::u16string full = env.DeviceRoot() + u"\\";
        for (char c : path)
            full += c == '/' ? u'\\' : char16_t(c);
        return !crypt.LoadAndDecrypt(full).IsNull();
    }

    FingerprintBytes oldFingerprint {};
    PasswordJournal journal;
};

TEST_F(StartUpPasswordChangeTest, Accepted_FinishesTheChangeBeforeTheWindowIsUsed)
{
    // The questions come up inside Start, so their answers must be queued before it: yes to the
    // offer, the old password, the new one, OK to the closing message.
    boxes.Answer(IDYES);
    prompt.Answer(u"old");
    prompt.Answer(u"new");
    boxes.Answer(IDOK);
    Start();
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes.Calls()[1].text, u"Password has registered.");
    EXPECT_TRUE(Opens("a.chi", "new"));
    EXPECT_TRUE(Opens("work/b.chi", "new"));
    EXPECT_FALSE(ReadPasswordJournal());
    EXPECT_TRUE(CheckFingerprint(Property::Instance().fingerprint, "new"));

    // The window holds the new password: the note opens without another question.
    DoubleClickItem(Item(QStringLiteral("work/b")));
    Pump();
    // Still the two prompts of the start; a third would mean the window had asked again.
    EXPECT_EQ(prompt.CallCount(), 2);
    EXPECT_EQ(EditorText(), QStringLiteral("work/b.chi\ntext"));
}

TEST_F(StartUpPasswordChangeTest, Declined_LeavesTheJournalForLater)
{
    boxes.Answer(IDNO);
    Start();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(prompt.CallCount(), 0);
    EXPECT_TRUE(ReadPasswordJournal());
    EXPECT_TRUE(Opens("work/b.chi", "old"));
}

} // namespace
