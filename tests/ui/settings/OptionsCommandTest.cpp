// SPDX-License-Identifier: GPL-3.0-or-later
// The "&Options" command of the main window with the real sheet.
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "ModalDriver.h"
#include "platform/Registry.h"
#include "settings/Property.h"
#include "SettingsFrameFixture.h"
#include "store/Repository.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/settings/SettingsPages.h"

namespace {

// The offscreen platform's resolution: the heights below are points * 96 / 72, rounded.
constexpr double kTestDpi = 96;

class OptionsCommandTest : public SettingsFrameFixture
{
protected:
    void SetUp() override
    {
        SettingsFrameFixture::SetUp();
        // A fatal failure in SetUp skips the test body, so a different resolution is reported here
        // once and not as wrong font sizes later.
        ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), kTestDpi)
            << "the heights expected here are those at " << kTestDpi << " dpi";
    }

    // Reads from the registry itself, not from Property, so a test can tell what is saved from
    // what is only in memory.
    static std::u16string StoredString(std::u16string_view name)
    {
        RegistryKey key;
        EXPECT_TRUE(key.Create());
        uint32_t type = 0, size = 0;
        // The first query passes no buffer and fetches the size in bytes. A missing value yields a
        // marker text that no expected value equals.
        if (!key.QueryValue(name, &type, nullptr, &size))
            return u"<missing>";
        // Two bytes per UTF-16 unit. A terminating null that was stored with the string is dropped
        // below, or the comparison with a literal would fail.
        std::u16string value(size / 2, u'\0');
        EXPECT_TRUE(key.QueryValue(name, &type, value.data(), &size));
        if (!value.empty() && value.back() == u'\0')
            value.pop_back();
        return value;
    }
};

TEST_F(OptionsCommandTest, Ok_RebuildsTheTreeBelowTheNewRootAndSaves)
{
    // One file in each folder, so that the tree shows which root it was built from: a.txt must go
    // and b.txt must appear.
    env.WriteHostFile("first/a.txt", "a\r\n");
    env.WriteHostFile("second/b.txt", "b\r\n");
    StartWithSettings(
        [&](Property& property) { property.rootFolder = env.DeviceRoot() + u"\\first"; });
    ASSERT_NE(Frame().TreeView().GetItemFromURI(u"vellu://default/a.txt"), nullptr);
    std::u16string second = env.DeviceRoot() + u"\\second";
    OnNextModal([&](QWidget* sheet) {
        EXPECT_TRUE(IsModalUiActive());
        TypeInto(SheetPage(sheet, 106), 1002, ToQString(second));
        ClickControl(sheet, IDOK);
    });
    Frame().OnCommand(cmd::Options);
    PumpEvents();
    // The new root has to reach three places: the repository, the tree and the stored setting.
    EXPECT_EQ(Repository::Instance().RootFolder(), second);
    EXPECT_NE(Frame().TreeView().GetItemFromURI(u"vellu://default/b.txt"), nullptr);
    EXPECT_EQ(Frame().TreeView().GetItemFromURI(u"vellu://default/a.txt"), nullptr);
    EXPECT_EQ(StoredString(u"TopDir"), second);
}

TEST_F(OptionsCommandTest, CancelAfterLeavingAChangedPage_IsSavedAtExit)
{
    StartWithSettings();
    OnNextModal([&](QWidget* sheet) {
        ClickTab(sheet, 4);
        TypeInto(SheetPage(sheet, 118), 1018, QStringLiteral("%h.%m"));
        // Leaving the changed page is what takes its value over into Property. Cancel afterwards
        // does not take it back.
        ClickTab(sheet, 0);
        ClickControl(sheet, IDCANCEL);
    });
    Frame().OnCommand(cmd::Options);
    PumpEvents();
    EXPECT_EQ(Property::Instance().dateFormat2, u"%h.%m");
    // After Cancel the registry still holds the old format. Closing the frame saves the settings,
    // and only then does the new one appear there.
    EXPECT_EQ(StoredString(u"DateFormat2"), u"%h:%m:%s");
    CloseFrame();
    EXPECT_EQ(StoredString(u"DateFormat2"), u"%h.%m");
}

TEST_F(OptionsCommandTest, Ok_GivesThePanesTheNewFontsAndTabStops)
{
    StartWithSettings();
    OnNextModal([&](QWidget* sheet) {
        ClickTab(sheet, 3);
        QWidget* fonts = SheetPage(sheet, 117);
        ClickControl(fonts, 1015);
        TypeInto(fonts, 1013, QStringLiteral("23"));
        ClickControl(fonts, 1016);
        TypeInto(fonts, 1014, QStringLiteral("19"));
        ClickTab(sheet, 5);
        TypeInto(SheetPage(sheet, 122), 1020, QStringLiteral("2"));
        ClickControl(sheet, IDOK);
    });
    Frame().OnCommand(cmd::Options);
    PumpEvents();
    // Typed in points, made at the height in pixels the settings keep (23 and 19 points).
    EXPECT_EQ(Frame().TreeView().font().pixelSize(), 31);
    MemoEditor* editor = Frame().DetailView().ActiveEditor();
    ASSERT_NE(editor, nullptr);
    // 19 * 96 / 72 is 25.33, kept as 25. The 23 points of the tree give 30.67, kept as 31.
    EXPECT_EQ(editor->font().pixelSize(), 25);
    // Two average characters of the editor's new font, so this holds only when both the font and
    // the tab stop have arrived.
    EXPECT_DOUBLE_EQ(
        editor->tabStopDistance(), 2 * QFontMetricsF(editor->font()).averageCharWidth());
}

TEST_F(OptionsCommandTest, CancelAfterLeavingTheFontPage_LeavesThePanesAsTheyWere)
{
    StartWithSettings();
    // Noted before the sheet opens, to compare with after Cancel.
    int treeSize = Frame().TreeView().font().pixelSize();
    double tabStop = Frame().DetailView().ActiveEditor()->tabStopDistance();
    OnNextModal([&](QWidget* sheet) {
        ClickTab(sheet, 3);
        QWidget* fonts = SheetPage(sheet, 117);
        ClickControl(fonts, 1015);
        TypeInto(fonts, 1013, QStringLiteral("23"));
        ClickTab(sheet, 5);
        TypeInto(SheetPage(sheet, 122), 1020, QStringLiteral("2"));
        // Moves off the page with the tab stop too, so both changed pages have been left before
        // Cancel.
        ClickTab(sheet, 0);
        ClickControl(sheet, IDCANCEL);
    });
    Frame().OnCommand(cmd::Options);
    PumpEvents();
    // The values are in effect in memory; the panes take them after a later OK.
    // 23 points, kept as the height in pixels.
    EXPECT_EQ(Property::Instance().selectViewFont.size, 31);
    EXPECT_EQ(Property::Instance().tabstop, 2u);
    // Property has the new values by now, yet the panes still match what was noted at the start.
    EXPECT_EQ(Frame().TreeView().font().pixelSize(), treeSize);
    EXPECT_DOUBLE_EQ(Frame().DetailView().ActiveEditor()->tabStopDistance(), tabStop);
}

TEST_F(OptionsCommandTest, UseSelected_OffersTheItemSelectedInTheTree)
{
    env.WriteHostFile("chosen.txt", "chosen\r\n");
    StartWithSettings();
    // The selection must be made before the command, as the sheet offers the item that is selected
    // when it opens.
    SelectUri(u"vellu://default/chosen.txt");
    OnNextModal([&](QWidget* sheet) {
        ClickTab(sheet, 1);
        ClickControl(SheetPage(sheet, 127), 1047);
        ClickControl(sheet, IDOK);
    });
    Frame().OnCommand(cmd::Options);
    PumpEvents();
    EXPECT_EQ(Property::Instance().defaultNote, u"vellu://default/chosen.txt");
}

} // namespace
