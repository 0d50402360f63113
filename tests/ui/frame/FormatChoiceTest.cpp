// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the format on the settings sheet: XC01 chosen over notes that are all XC01
// drops the MD5-based "FingerPrint", which would only help a guesser from then on.
#include "FrameFixture.h"

#include "crypt/Fingerprint.h"
#include "crypt/KeyCache.h"
#include "crypt/NoteCipher.h"
#include "crypt/Xc01Check.h"
#include "platform/DevicePath.h"
#include "store/Repository.h"
#include "ui/common/CommandIds.h"

namespace {

// The sheet as a person answers it: the Security page's format radio set to `format`.
class FormatSheet : public SettingsExtension
{
public:
    explicit FormatSheet(uint32_t format)
        : m_format(format)
    { }
    bool RunPropertySheet(QWidget*, std::u16string_view, bool) override
    {
        Property::Instance().cipherFormat = m_format;
        return Property::Instance().Save();
    }

private:
    uint32_t m_format;
};

class FormatChoiceTest : public FrameFixture
{
protected:
    // The settings of a store whose notes `allXc01` says: XC01 under the check value's
    // salt, or one BF01 note among them; BF01 chosen, both check values stored.
    void StartWithNotes(bool allXc01)
    {
        KeyCache keys;
        Xc01Params params = NewXc01Params();
        Xc01CheckBytes check;
        ASSERT_TRUE(MakeXc01Check("pw", params, keys, check));
        for (const char* name : { "a.chi", "b.chi" })
            ASSERT_TRUE(
                StoreNoteCipherFile("note\r\n", env.DeviceRoot() + u"\\" + HostNameToWide(name),
                    "pw", CipherFormat::Xc01, params, keys));
        if (!allXc01) {
            ASSERT_TRUE(StoreNoteCipherFile(
                "note\r\n", env.DeviceRoot() + u"\\c.chi", "pw", CipherFormat::Bf01, params, keys));
        }
        FingerprintBytes fingerprint;
        ASSERT_TRUE(MakeFingerprint("pw", fingerprint));
        // The check values are stored as a registration stores them.
        ASSERT_TRUE(SaveFingerprint(fingerprint));
        ASSERT_TRUE(SaveXc01Check(check));
        StartFrame([](Property& property) { property.cipherFormat = Property::kCipherBf01; });
        ASSERT_TRUE(Property::Instance().fingerprintPresent);
        ASSERT_TRUE(Property::Instance().xc01CheckPresent);
    }

    void ChooseFormat(uint32_t format)
    {
        FrameExtensions extensions;
        extensions.settings = std::make_unique<FormatSheet>(format);
        Frame().SetExtensions(std::move(extensions));
        Frame().OnCommand(cmd::Options);
        Pump();
    }
};

TEST_F(FormatChoiceTest, Xc01OverNotesThatAreAllXc01_DropsTheMd5CheckValue)
{
    StartWithNotes(true);
    ChooseFormat(Property::kCipherXc01);
    EXPECT_FALSE(Property::Instance().fingerprintPresent);
    EXPECT_FALSE(Repository::Instance().Options().fingerprint);
    // Gone from the stored settings too: a restart does not bring it back.
    RestartFrame();
    EXPECT_FALSE(Property::Instance().fingerprintPresent);
    EXPECT_TRUE(Property::Instance().xc01CheckPresent);
}

TEST_F(FormatChoiceTest, Xc01WhileABf01NoteIsLeft_KeepsTheMd5CheckValue)
{
    StartWithNotes(false);
    ChooseFormat(Property::kCipherXc01);
    EXPECT_TRUE(Property::Instance().fingerprintPresent);
    EXPECT_TRUE(Repository::Instance().Options().fingerprint);
}

} // namespace
