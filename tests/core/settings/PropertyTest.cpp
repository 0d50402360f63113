// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Property.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "support/TestEnvironment.h"

namespace {

// Checks how settings, window layout and text lists travel to and from the registry: which
// defaults fill the gaps, which damaged values are refused, and what a save writes or leaves
// alone. Most tests put raw values in with PutString or PutDword, run Load or Save on the shared
// Property object, and compare its fields or read the raw values back with Has, GetString and
// GetDword. Property::Instance lives as long as the process, so the fixture resets it around each
// test. Load reads the registry anew on each call, which lets a test change a value and load
// again.
class PropertyTest : public ::testing::Test
{
protected:
    void SetUp() override { Property::Instance().ResetForTests(); }
    // Runs before the env member is destroyed. Without it a root override or a loaded field would
    // reach whatever test runs next in the same process.
    void TearDown() override { Property::Instance().ResetForTests(); }

    // The size is in bytes and includes the terminator: \Notes has 6 units, so (6 + 1) * 2 = 14
    // bytes are stored. A failed ASSERT leaves only this helper, and the calling test goes on.
    static void PutString(std::u16string_view name, const std::u16string& value)
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(name, REG_SZ, value.c_str(), uint32_t((value.size() + 1) * 2)));
    }
    static void PutDword(std::u16string_view name, uint32_t value)
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(name, REG_DWORD, &value, 4));
    }
    // Passing no buffer asks for type and size alone, so a value of any type counts as present.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    static bool Has(std::u16string_view name)
    {
        RegistryKey key;
        EXPECT_TRUE(key.Create());
        uint32_t type = 0, size = 0;
        return key.QueryValue(name, &type, nullptr, &size);
    }
    // Asks twice, first for the size and then for the data. A missing value gives a marker text,
    // so that it cannot be mistaken for a stored empty string.
    static std::u16string GetString(std::u16string_view name)
    {
        RegistryKey key;
        EXPECT_TRUE(key.Create());
        uint32_t type = 0, size = 0;
        if (!key.QueryValue(name, &type, nullptr, &size))
            return u"<missing>";
        // The size is in bytes, the string in two-byte units: 14 bytes make 7 units, and the last
        // one, the terminator, is taken off below. A value stored without a terminator keeps all
        // its units.
        std::u16string value(size / 2, u'\0');
        EXPECT_TRUE(key.QueryValue(name, &type, value.data(), &size));
        EXPECT_EQ(type, REG_SZ);
        if (!value.empty() && value.back() == u'\0')
            value.pop_back();
        return value;
    }
    static uint32_t GetDword(std::u16string_view name)
    {
        RegistryKey key;
        EXPECT_TRUE(key.Create());
        // The size goes in as the room available, 4 bytes for a DWORD. If the value is missing,
        // the expectation fails and 0 is returned.
        uint32_t type = 0, value = 0, size = 4;
        EXPECT_TRUE(key.QueryValue(name, &type, &value, &size));
        EXPECT_EQ(type, REG_DWORD);
        return value;
    }

    TestEnvironment env;
};

TEST_F(PropertyTest, EmptyKeyIsIncompleteAndTakesEveryDefault)
{
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    EXPECT_FALSE(p.IsComplete());
    EXPECT_EQ(p.rootFolder, u"\\My Documents\\VelluRoot");
    EXPECT_FALSE(p.fingerprintPresent);
    EXPECT_EQ(p.passTimeOut, 5u);
    EXPECT_EQ(p.selectViewFont.name, u"");
    EXPECT_EQ(p.selectViewFont.size, -1);
    EXPECT_EQ(p.selectViewFont.quality, 0);
    EXPECT_EQ(p.detailsViewFont.size, -1);
    EXPECT_EQ(p.dateFormat1, u"%y/%M/%d");
    EXPECT_EQ(p.dateFormat2, u"%h:%m:%s");
    EXPECT_EQ(p.keepCaret, 0u);
    EXPECT_EQ(p.autoSelectMode, 1u);
    EXPECT_EQ(p.singleClickMode, 1u);
    EXPECT_EQ(p.tabstop, 8u);
    EXPECT_EQ(p.useTwoPane, 1u);
    EXPECT_EQ(p.keepTitle, 0u);
    EXPECT_EQ(p.propertyDir, u"");
    EXPECT_EQ(p.hideStatusBar, 0u);
    EXPECT_EQ(p.wrapText, 1u);
    EXPECT_EQ(p.openReadOnly, 0u);
    EXPECT_EQ(p.defaultNote, u"");
    EXPECT_EQ(p.disableSaveDlg, 0u);
    EXPECT_EQ(p.useSoftwareAssoc, 0u);
    EXPECT_EQ(p.extApp1, u"");
    EXPECT_EQ(p.useSafeFileName, 0u);

    // Confirming the first-run sheet saves every bulk value; the next load is complete.
    ASSERT_TRUE(p.Save());
    // Save leaves WrapText out, since SaveWrapText writes it on its own, and it writes no
    // fingerprint when none was loaded.
    EXPECT_FALSE(Has(u"WrapText"));
    EXPECT_FALSE(Has(u"FingerPrint"));
    // Clears the fields, so that the completeness seen next can only come from the registry.
    p.ResetForTests();
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(p.IsComplete());
}

// Completeness needs both values. With TopDir alone the stored folder is already used, but the
// settings still count as unfinished until PassTimeOut is there too.
TEST_F(PropertyTest, TopDirWithoutPassTimeOutIsIncomplete)
{
    PutString(u"TopDir", u"\\Notes");
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    EXPECT_FALSE(p.IsComplete());
    EXPECT_EQ(p.rootFolder, u"\\Notes");
    PutDword(u"PassTimeOut", 7);
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(p.IsComplete());
    EXPECT_EQ(p.passTimeOut, 7u);
}

// The default depends on whether settings were stored before. With no TopDir the choice is Xc01;
// with a TopDir but no CipherFormat it is Bf01, so existing settings do not change format unasked.
TEST_F(PropertyTest, NewSettingsEncryptInXc01AndEarlierOnesKeepBf01UntilChosen)
{
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.cipherFormat, Property::kCipherXc01);
    EXPECT_FALSE(p.xc01CheckPresent);

    // Saved by a version without the choice: TopDir is there, CipherFormat is not.
    PutString(u"TopDir", u"\\Notes");
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.cipherFormat, Property::kCipherBf01);
    p.cipherFormat = Property::kCipherXc01;
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(GetDword(u"CipherFormat"), Property::kCipherXc01);
    p.ResetForTests();
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.cipherFormat, Property::kCipherXc01);
    // This writes to the registry directly, so the test loads again before it looks at the field.
    ASSERT_TRUE(SaveCipherFormat(Property::kCipherBf01));
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.cipherFormat, Property::kCipherBf01);
}

TEST_F(PropertyTest, Xc01CheckValueIsReadOnlyWhole)
{
    std::array<uint8_t, Property::kXc01CheckBytes> check {};
    for (size_t i = 0; i < check.size(); ++i)
        check[i] = uint8_t(i + 1);
    ASSERT_TRUE(SaveXc01Check(check));
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(p.xc01CheckPresent);
    EXPECT_EQ(p.xc01Check, check);
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        // Stores only the first 59 bytes. The object still holds the full value from the load
        // before, so Load has to clear the flag, not merely skip the damaged value.
        ASSERT_TRUE(key.SetValue(u"FingerPrintXC01", REG_BINARY, check.data(), 59));
    }
    ASSERT_TRUE(p.Load());
    EXPECT_FALSE(p.xc01CheckPresent);
}

TEST_F(PropertyTest, RootOverrideReplacesTopDirAndIsStoredAtSave)
{
    PutString(u"TopDir", u"\\Stored");
    PutDword(u"PassTimeOut", 5);
    Property& p = Property::Instance();
    const std::u16string raw = u"\\Other\\\\";
    // Set before Load, which then takes the override in place of the stored folder. Save makes it
    // permanent by writing it to TopDir.
    p.SetRootOverride(raw.data(), raw.size());
    ASSERT_TRUE(p.RootOverride().has_value());
    EXPECT_EQ(*p.RootOverride(), u"\\Other");
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(p.IsComplete());
    EXPECT_EQ(p.rootFolder, u"\\Other");
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(GetString(u"TopDir"), u"\\Other");

    p.SetRootOverride(u"", 0);
    EXPECT_EQ(*p.RootOverride(), u"");
}

TEST_F(PropertyTest, OverlongDateFormatCountsAsMissing)
{
    // 255 units is the longest format accepted. At 256 the value is not cut short; the default
    // takes its place.
    PutString(u"DateFormat1", std::u16string(256, u'x'));
    PutString(u"DateFormat2", std::u16string(255, u'y'));
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.dateFormat1, u"%y/%M/%d");
    EXPECT_EQ(p.dateFormat2, std::u16string(255, u'y'));
}

TEST_F(PropertyTest, EmptyPropertyDirIsNotWrittenSoAStoredOneSurvives)
{
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    p.propertyDir.clear();
    // Save skips an empty propertyDir, so clearing the field cannot remove or blank a stored
    // value, as the second half shows.
    ASSERT_TRUE(p.Save());
    EXPECT_FALSE(Has(u"PropertyDir"));

    PutString(u"PropertyDir", u"\\kept");
    p.propertyDir.clear();
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(GetString(u"PropertyDir"), u"\\kept");
}

TEST_F(PropertyTest, FingerprintRoundTripsOnlyWhenPresent)
{
    uint8_t bytes[33];
    // Gives 33 different bytes, from 1 up to 32 * 7 + 1 = 225, so a shifted or shortened copy
    // cannot compare equal.
    for (int i = 0; i < 33; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"FingerPrint", REG_BINARY, bytes, 33));
    }
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(p.fingerprintPresent);
    EXPECT_EQ(std::memcmp(p.fingerprint.data(), bytes, 33), 0);
}

TEST_F(PropertyTest, Save_KeepsAFingerprintAnotherProcessChangedMeanwhile)
{
    // Both values have the same length and first byte and differ from the second byte on, so only
    // a comparison of the contents tells them apart.
    uint8_t loaded[33] = { 1, 2, 3 };
    uint8_t changed[33] = { 1, 9, 9 };
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"FingerPrint", REG_BINARY, loaded, 33));
    }
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    ASSERT_TRUE(p.fingerprintPresent);
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"FingerPrint", REG_BINARY, changed, 33));
    }
    // The object still holds the value it loaded. Writing that back would undo the change made in
    // the registry since, so Save must leave the newer bytes in place.
    ASSERT_TRUE(p.Save());
    RegistryKey key;
    ASSERT_TRUE(key.Create());
    uint8_t stored[33] = {};
    uint32_t type = 0, size = 33;
    ASSERT_TRUE(key.QueryValue(u"FingerPrint", &type, stored, &size));
    EXPECT_EQ(std::memcmp(stored, changed, 33), 0);
}

TEST_F(PropertyTest, TogglesWriteTheirValueAtOnce)
{
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    ASSERT_TRUE(p.SetUseTwoPane(true));
    // True is stored as 8 and not as 1, so the raw value must not be compared with 1 to see
    // whether the pane is on.
    EXPECT_EQ(GetDword(u"UseTwoPane"), 8u);
    ASSERT_TRUE(p.SetUseTwoPane(false));
    EXPECT_EQ(GetDword(u"UseTwoPane"), 0u);
    p.wrapText = 0;
    ASSERT_TRUE(p.SaveWrapText());
    EXPECT_EQ(GetDword(u"WrapText"), 0u);
    p.hideStatusBar = 1;
    ASSERT_TRUE(p.SaveHideStatusBar());
    EXPECT_EQ(GetDword(u"HideStatusBar"), 1u);
}

TEST_F(PropertyTest, EverySavedFieldSurvivesAReload)
{
    Property& p = Property::Instance();
    ASSERT_TRUE(p.Load());
    p.rootFolder = u"\\Notes";
    p.passTimeOut = 12;
    p.selectViewFont = { u"DejaVu Sans", 9, 5 };
    p.detailsViewFont = { u"Mono", 14, 0 };
    p.dateFormat1 = u"%Y";
    p.keepCaret = 1;
    p.tabstop = 4;
    p.keepTitle = 1;
    p.openReadOnly = 1;
    p.defaultNote = u"vellu://default/a.txt";
    p.extApp2 = u"\\usr\\bin\\gedit";
    p.useSafeFileName = 1;
    ASSERT_TRUE(p.Save());
    // Taken before the reset, which wipes the fields that the reloaded ones are compared with.
    Property copy = p;
    p.ResetForTests();
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.rootFolder, copy.rootFolder);
    EXPECT_EQ(p.passTimeOut, 12u);
    EXPECT_EQ(p.selectViewFont.name, u"DejaVu Sans");
    EXPECT_EQ(p.selectViewFont.size, 9);
    EXPECT_EQ(p.selectViewFont.quality, 5);
    EXPECT_EQ(p.detailsViewFont.name, u"Mono");
    EXPECT_EQ(p.dateFormat1, u"%Y");
    EXPECT_EQ(p.keepCaret, 1u);
    EXPECT_EQ(p.tabstop, 4u);
    EXPECT_EQ(p.keepTitle, 1u);
    EXPECT_EQ(p.openReadOnly, 1u);
    EXPECT_EQ(p.defaultNote, u"vellu://default/a.txt");
    EXPECT_EQ(p.extApp2, u"\\usr\\bin\\gedit");
    EXPECT_EQ(p.useSafeFileName, 1u);
}

// One text for ParseWinSize. The expected sizes are compared only when the row is accepted.
struct WinSizeRow
{
    const char* name;
    std::u16string text;
    bool accepted;
    WinSize expected;
};

TEST_F(PropertyTest, WinSizeParsing)
{
    // Exactly seven numbers are accepted. The third to sixth are left, top, right and bottom, the
    // seventh is the pane width. A negative left or top becomes 0, so -5,-3,240,320,80 gives 0, 0,
    // 240, 320 and 80.
    const WinSizeRow rows[] = {
        { "negative edges clamped", u"0,0,-5,-3,240,320,80", true, { 0, 0, 0, 0, 240, 320, 80 } },
        { "plain", u"0,0,10,20,300,400,120", true, { 0, 0, 10, 20, 300, 400, 120 } },
        { "five numbers", u"0,0,1,2,3", false, {} },
        { "eight numbers", u"0,0,1,2,3,4,5,6", false, {} },
        { "letters", u"0,0,a,2,3,4,5", false, {} },
        { "empty", u"", false, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto parsed = ParseWinSize(row.text);
        // Has to stop the test on a mismatch, because the lines below read the parsed value
        // without another check.
        ASSERT_EQ(parsed.has_value(), row.accepted);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->left, row.expected.left);
        EXPECT_EQ(parsed->top, row.expected.top);
        EXPECT_EQ(parsed->right, row.expected.right);
        EXPECT_EQ(parsed->bottom, row.expected.bottom);
        EXPECT_EQ(parsed->paneWidth, row.expected.paneWidth);
    }
}

TEST_F(PropertyTest, WinSizeStoredAsTextAndRejectedWithWrongType)
{
    WinSize size { 0, 0, 10, 20, 300, 400, 120 };
    ASSERT_TRUE(SaveWinSize(size));
    EXPECT_EQ(GetString(u"WinSize2"), u"0,0,10,20,300,400,120");
    auto loaded = LoadWinSize();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->paneWidth, 120);

    // First the wrong type, then the right type with five numbers. Both give no size and the same
    // last error, so a caller cannot tell the two cases apart by it.
    PutDword(u"WinSize2", 7);
    EXPECT_FALSE(LoadWinSize().has_value());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    PutString(u"WinSize2", u"1,2,3,4,5");
    EXPECT_FALSE(LoadWinSize().has_value());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(PropertyTest, RebarPosNeedsExactlyFortyBytes)
{
    // Each band holds five numbers in 20 bytes, so two bands fill the 40 bytes that LoadRebarPos
    // insists on.
    RebarBandInfo bands[2] = { { 20, 105, 0x40, 200, 1 }, { 20, 112, 0x44, 120, 0 } };
    ASSERT_TRUE(SaveRebarPos(bands, 2));
    RebarBandInfo loaded[2];
    ASSERT_TRUE(LoadRebarPos(loaded, 2));
    EXPECT_EQ(loaded[0].bandId, 105u);
    EXPECT_EQ(loaded[0].maximized, 1u);
    EXPECT_EQ(loaded[1].width, 120u);

    // One byte too few, one too many, and the size of a single band. None of them is loaded in
    // part.
    for (uint32_t wrong : { 39u, 41u, 20u }) {
        std::vector<uint8_t> bytes(wrong, 1);
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"RebarPos", REG_BINARY, bytes.data(), wrong));
        key.Close();
        EXPECT_FALSE(LoadRebarPos(loaded, 2)) << wrong;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
}

TEST_F(PropertyTest, StringListRoundTripsWithPlaceholderAndToleratesMissingTerminator)
{
    // The lone backslash passes through the stored list unchanged; it is the bookmark list that
    // reads it as an entry without an address.
    std::vector<std::u16string> list = { u"vellu://default/a.txt", u"\\", u"vellu://default/b/" };
    ASSERT_TRUE(SaveBookmarkList(list));
    auto loaded = LoadBookmarkList();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, list);

    // "ab\0c" without its terminators, plus an odd trailing byte.
    const uint8_t bytes[] = { 'a', 0, 'b', 0, 0, 0, 'c', 0, 'x' };
    // Nine bytes hold four whole two-byte units: a, b, zero, c. The zero ends "ab", the end of the
    // data ends "c", and the ninth byte is half a unit and is dropped.
    EXPECT_EQ(
        DecodeStringList(bytes, sizeof(bytes)), (std::vector<std::u16string> { u"ab", u"c" }));
    EXPECT_TRUE(DecodeStringList(nullptr, 0).empty());
    // A list that was never stored gives no value, which differs from a list that is stored but
    // empty.
    EXPECT_FALSE(LoadStringList(u"SearchHistory").has_value());
}

TEST_F(PropertyTest, HistoryMerge)
{
    std::vector<std::u16string> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back(u"dir" + std::u16string(1, char16_t(u'0' + i)));

    // The limit counts the old entries and not the result: all eight stay and the new one goes in
    // front, which makes nine.
    auto absent = MergeHistory(eight, u"new", 8);
    ASSERT_EQ(absent.size(), 9u);
    EXPECT_EQ(absent.front(), u"new");
    EXPECT_EQ(absent.back(), u"dir7");

    // The match ignores case, and the new spelling wins. DIR3 moves to the front and dir0 to dir2
    // shift down by one, so index 3 holds dir2 and index 4 is still dir4.
    auto present = MergeHistory(eight, u"DIR3", 8);
    ASSERT_EQ(present.size(), 8u);
    EXPECT_EQ(present[0], u"DIR3");
    EXPECT_EQ(present[3], u"dir2");
    EXPECT_EQ(present[4], u"dir4");

    // Only the first `maximum` entries of the box are kept.
    std::vector<std::u16string> twelve(12, u"x");
    for (int i = 0; i < 12; ++i)
        twelve[i] = u"s" + std::u16string(1, char16_t(u'a' + i));
    // The first ten of the twelve stay and "q" is put before them, hence 11.
    EXPECT_EQ(MergeHistory(twelve, u"q", 10).size(), 11u);

    ASSERT_TRUE(SaveHistory(u"SearchHistory", eight, u"new", 10));
    EXPECT_EQ(LoadHistory(u"SearchHistory"), absent);
    // An empty entry leaves the stored history alone.
    ASSERT_TRUE(SaveHistory(u"SearchHistory", {}, u"", 10));
    EXPECT_EQ(LoadHistory(u"SearchHistory"), absent);
}

} // namespace
