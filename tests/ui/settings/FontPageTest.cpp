// SPDX-License-Identifier: GPL-3.0-or-later
// The "Font" page of the options sheet: faces, sizes, the default font and ClearType.
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QScreen>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Ports.h"
#include "PropertyPagesFixture.h"
#include "support/PrintRow.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/settings/SettingsPages.h"

namespace {

// The offscreen platform's resolution: the heights below are points * 96 / 72, rounded.
constexpr double kTestDpi = 96;

// Opens the options sheet at the font page, works its controls by id and reads the result from
// Property after the sheet has closed. Controls 1011, 1013, 1015 and 1059 are the face, size,
// default and ClearType controls behind selectViewFont; 1012, 1014 and 1016 are the face, size and
// default controls of the second group, behind detailsViewFont. The page shows sizes in points
// while Property keeps pixel heights, so both units appear in the tests. Message boxes are
// recorded in boxes, and their answers are queued before the sheet runs.
class FontPageTest : public PropertyPagesFixture
{
protected:
    void SetUp() override
    {
        PropertyPagesFixture::SetUp();
        // At another resolution the same points give other pixel heights: 12 points are 16 pixels
        // at 96 dpi but 24 at 144. A failed assertion here keeps the test body from running.
        ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), kTestDpi)
            << "the heights expected here are those at " << kTestDpi << " dpi";
    }

    // A family with capitals from the page's own list. One the system has from several
    // foundries ("C059 [UKWN]" and "C059 [urw]") comes first: the page names it without.
    QString OfferedFamilyWithCapitals()
    {
        QStringList offered;
        // The installed families differ between machines, so the names are read from the page
        // itself. Cancel closes this extra run without storing anything from the page.
        RunSheet([&](QWidget* sheet) {
            ClickTab(sheet, kFontTab);
            auto* faces = FindControl<QComboBox>(SheetPage(sheet, kFontPage), 1011);
            for (int i = 0; i < faces->count(); ++i)
                offered.push_back(faces->itemText(i));
            ClickControl(sheet, IDCANCEL);
        });
        const QStringList system = QFontDatabase::families();
        QString chosen;
        for (const QString& family : offered) {
            // A family that is already all lower case cannot show that case is ignored, so it is
            // passed over.
            if (family == family.toLower())
                continue;
            if (std::any_of(system.begin(), system.end(), [&](const QString& installed) {
                    return installed.startsWith(family + QStringLiteral(" ["));
                }))
                return family;
            // The first family with capitals is the fallback when no family has several foundries.
            // With neither, the result is empty and the caller skips its test.
            if (chosen.isEmpty())
                chosen = family;
        }
        return chosen;
    }
};

// One typed size, whether OK accepts it, and the pixel height then stored.
struct FontSizeCase
{
    const char* name;
    QString typed;
    bool accepted;
    int32_t pixels; // kept, when accepted
};
VELLU_PRINTABLE_ROW(FontSizeCase)

class FontSizeTest : public FontPageTest, public ::testing::WithParamInterface<FontSizeCase>
{
};

TEST_P(FontSizeTest, FontSize_MustBeDigitsAboveZero)
{
    const FontSizeCase& row = GetParam();
    // A refused size brings up a message box while the sheet is open, so its answer has to be
    // queued beforehand.
    if (!row.accepted)
        boxes.Answer(IDOK);
    bool closedByOk = false;
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        TypeInto(SheetPage(sheet, kFontPage), 1013, row.typed);
        ClickControl(sheet, IDOK);
        // A sheet that is still visible after OK has refused the input. It then needs Cancel, or
        // RunSheet would not come back.
        closedByOk = !sheet->isVisible();
        if (!closedByOk)
            ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(closedByOk, row.accepted);
    if (row.accepted) {
        EXPECT_TRUE(boxes.Calls().empty());
        EXPECT_EQ(Property::Instance().selectViewFont.size, row.pixels);
    } else {
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, u"Invalid font size");
        EXPECT_EQ(boxes.Calls()[0].caption, u"Vellu");
        EXPECT_EQ(boxes.Calls()[0].style, MB_ICONWARNING);
    }
}

// Accepted sizes are points * 96 / 72, rounded: 12 gives 16, 10.5 gives 14, and 40 gives 53.33 and
// so 53. The zeros in the refused rows are not compared with anything.
INSTANTIATE_TEST_SUITE_P(Cases, FontSizeTest,
    ::testing::Values(FontSizeCase { "WithUnit", QStringLiteral("12pt"), false, 0 },
        FontSizeCase { "Zero", QStringLiteral("0"), false, 0 },
        FontSizeCase { "Empty", QString(), false, 0 },
        FontSizeCase { "Negative", QStringLiteral("-4"), false, 0 },
        FontSizeCase { "TwoPoints", QStringLiteral("1.2.3"), false, 0 },
        FontSizeCase { "Twelve", QStringLiteral("12"), true, 16 },
        FontSizeCase { "TenAndAHalf", QStringLiteral("10.5"), true, 14 },
        FontSizeCase { "Forty", QStringLiteral("40"), true, 53 }),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(FontPageTest, SizeOutsideTheList_IsOfferedFirstNextTime)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        TypeInto(SheetPage(sheet, kFontPage), 1013, QStringLiteral("40"));
        ClickControl(sheet, IDOK);
    });
    ASSERT_EQ(Property::Instance().selectViewFont.size, 53);
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        auto* sizes = FindControl<QComboBox>(SheetPage(sheet, kFontPage), 1013);
        // The stored 53 pixels are exactly 39.75 points. The page shows "40", because that already
        // leads back to 53.
        EXPECT_EQ(sizes->itemText(0), QStringLiteral("40"));
        EXPECT_EQ(sizes->currentIndex(), 0);
        EXPECT_EQ(sizes->itemText(1), QStringLiteral("6"));
        // The usual 27 sizes, 6 to 32, and the extra one in front.
        EXPECT_EQ(sizes->count(), 28);
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(FontPageTest, DefaultFont_StoresMinusOneAndNoNameWhateverTheListsShow)
{
    Property::Instance().selectViewFont = { u"Whatever", 14, 5 }; // 10.5 points
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        QWidget* page = SheetPage(sheet, kFontPage);
        EXPECT_TRUE(FindControl<QWidget>(page, 1011)->isEnabled());
        EXPECT_TRUE(FindControl<QCheckBox>(page, 1059)->isChecked());
        EXPECT_EQ(FindControl<QComboBox>(page, 1013)->currentText(), QStringLiteral("10.5"));
        // Ticking the default box disables the face, size and ClearType controls of its group but
        // leaves their contents alone.
        ClickControl(page, 1015);
        EXPECT_FALSE(FindControl<QWidget>(page, 1011)->isEnabled());
        EXPECT_FALSE(FindControl<QWidget>(page, 1013)->isEnabled());
        EXPECT_FALSE(FindControl<QWidget>(page, 1059)->isEnabled());
        ClickControl(sheet, IDOK);
    });
    const FontSetting& font = Property::Instance().selectViewFont;
    // A size of -1 with an empty name stands for the default font, so the face and the 10.5 points
    // still on display must not be stored.
    EXPECT_EQ(font.size, -1);
    EXPECT_TRUE(font.name.empty());
    // The ClearType box keeps its check, so the quality stays ClearType.
    EXPECT_EQ(font.quality, 5);
}

TEST_F(FontPageTest, DefaultFontGroup_ShowsSizeNineDisabled)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        QWidget* page = SheetPage(sheet, kFontPage);
        EXPECT_TRUE(FindControl<QCheckBox>(page, 1016)->isChecked());
        EXPECT_FALSE(FindControl<QWidget>(page, 1012)->isEnabled());
        EXPECT_EQ(FindControl<QComboBox>(page, 1014)->currentText(), QStringLiteral("9"));
        auto* faces = FindControl<QComboBox>(page, 1012);
        for (int i = 0; i < faces->count(); ++i)
            EXPECT_FALSE(faces->itemText(i).startsWith(u'@'));
        // Starts at 1 to compare each face with the one before it. Names that differ only in case
        // compare as 0, which is allowed.
        for (int i = 1; i < faces->count(); ++i)
            EXPECT_LE(
                QString::compare(faces->itemText(i - 1), faces->itemText(i), Qt::CaseInsensitive),
                0);
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(FontPageTest, ClearTypeChecked_StoresQualityFive)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        ClickControl(SheetPage(sheet, kFontPage), 1059);
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().selectViewFont.quality, 5);
    // This is a pixel height. 9 pixels are 6.75 points, and the size must come back as 9; reading
    // it as 9 points would store 12.
    EXPECT_EQ(Property::Instance().selectViewFont.size, 9);
}

TEST_F(FontPageTest, StoredFaceName_IsSelectedIgnoringCase)
{
    QString family = OfferedFamilyWithCapitals();
    if (family.isEmpty())
        GTEST_SKIP() << "the page offers no font family with capitals";
    // The name is stored in lower case on purpose, so only a comparison that ignores case can find
    // the family.
    Property::Instance().selectViewFont = { FromQString(family.toLower()), 12, 0 };
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        auto* faces = FindControl<QComboBox>(SheetPage(sheet, kFontPage), 1011);
        EXPECT_EQ(faces->currentText(), family);
        ClickControl(sheet, IDOK);
    });
    // The face goes back as the list spells it.
    EXPECT_EQ(Property::Instance().selectViewFont.name, FromQString(family));
    EXPECT_EQ(Property::Instance().selectViewFont.size, 12);
}

TEST_F(FontPageTest, UnknownFaceName_SelectsTheFirstFamily)
{
    Property::Instance().selectViewFont = { u"No Such Family Anywhere", 12, 0 };
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        auto* faces = FindControl<QComboBox>(SheetPage(sheet, kFontPage), 1011);
        ASSERT_GT(faces->count(), 0);
        EXPECT_EQ(faces->currentIndex(), 0);
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(FontPageTest, EditorGroup_IsCheckedAfterTheTreeGroup)
{
    // One answer is enough, since only the second group gets a bad size.
    boxes.Answer(IDOK);
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        QWidget* page = SheetPage(sheet, kFontPage);
        TypeInto(page, 1013, QStringLiteral("15"));
        // Clears the default box of the second group, which enables its size field.
        ClickControl(page, 1016);
        EXPECT_TRUE(FindControl<QWidget>(page, 1014)->isEnabled());
        TypeInto(page, 1014, QStringLiteral("big"));
        // Leaving the page runs the same check as OK. The bad size stops the change, so the font
        // tab stays current and the focus goes to the field at fault.
        ClickTab(sheet, kDateTab);
        EXPECT_EQ(SheetTabs(sheet)->currentIndex(), kFontTab);
        auto* size = FindControl<QComboBox>(page, 1014);
        QWidget* focus = sheet->focusWidget();
        EXPECT_TRUE(focus == size || focus == size->lineEdit());
        // Cancel does not take back what the page has already written to Property, which the
        // checks below rely on.
        ClickControl(sheet, IDCANCEL);
    });
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Invalid font size");
    // The tree group was stored before the editor group failed.
    EXPECT_EQ(Property::Instance().selectViewFont.size, 20); // 15 points
    EXPECT_EQ(Property::Instance().detailsViewFont.size, -1);
}

TEST_F(FontPageTest, FontPage_ShowsItsLabelsAndTheSizesSixToThirtyTwo)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        QWidget* page = SheetPage(sheet, kFontPage);
        // Pairs of control id and message number. Both groups use message 240 for the default box
        // and 282 for the ClearType box.
        const std::pair<int, unsigned> labels[] = { { 1054, 239 }, { 1015, 240 }, { 1059, 282 },
            { 1055, 241 }, { 1016, 240 }, { 1060, 282 } };
        for (const auto& [control, message] : labels)
            EXPECT_EQ(FindControl<QWidget>(page, control)->property("text").toString(),
                MessageText(message))
                << control;
        auto* sizes = FindControl<QComboBox>(page, 1014);
        ASSERT_EQ(sizes->count(), 27);
        EXPECT_EQ(sizes->itemText(0), QStringLiteral("6"));
        EXPECT_EQ(sizes->itemText(26), QStringLiteral("32"));
        // The size can be typed, which is how values such as 10.5 get in; a face can only be
        // picked from the list.
        EXPECT_TRUE(sizes->isEditable());
        EXPECT_FALSE(FindControl<QComboBox>(page, 1012)->isEditable());
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(FontPageTest, OfferedFaces_LeaveOutVerticalVariantsAndIgnoreCaseInOrder)
{
    // The two names with "@" are dropped. An order that respects case would put "MS Gothic" before
    // "bitstream", so the expected list shows that case is ignored.
    QStringList offered = OfferedFaceNames(
        { "MS Gothic", "@MS Gothic", "tahoma", "Arial", "@Arial Unicode", "bitstream" });
    EXPECT_EQ(offered, (QStringList { "Arial", "bitstream", "MS Gothic", "tahoma" }));
}

// One size in both units at a given resolution, used for both directions of the conversion.
struct FontUnitCase
{
    const char* name;
    double dpi;
    const char* points;
    int32_t pixels;
};

// 13 pixels at 96 dpi are 9.75 points, shown as "10" because 10 points give 13.33 and so 13 again.
// 16 pixels at 120 dpi are 9.6 points and keep the tenth, because 10 points would give 16.67 and
// so 17.
const FontUnitCase kFontUnits[] = {
    { "NineAt96", 96, "9", 12 },
    { "TwelveAt96", 96, "12", 16 },
    { "TenAndAHalfAt96", 96, "10.5", 14 },
    { "ThirteenPixelsAt96ReadsTen", 96, "10", 13 },
    { "FortyAt96", 96, "40", 53 },
    { "NineAt144", 144, "9", 18 },
    { "SixteenPixelsAt120NeedsTenths", 120, "9.6", 16 },
};

class FontUnitsTest : public ::testing::TestWithParam<FontUnitCase>
{
};

TEST_P(FontUnitsTest, PointsShownAndPixelsKept_RoundTrip)
{
    const FontUnitCase& row = GetParam();
    EXPECT_EQ(FontPointsToPixels(QString::fromLatin1(row.points), row.dpi), row.pixels);
    EXPECT_EQ(FontPixelsToPoints(row.pixels, row.dpi), QString::fromLatin1(row.points));
}

INSTANTIATE_TEST_SUITE_P(Rows, FontUnitsTest, ::testing::ValuesIn(kFontUnits),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(FontUnits, EveryStoredHeight_ComesBackFromWhatThePageShows)
{
    // Opening the page and pressing OK must not change a stored size. Tenths of a point are fine
    // enough: at 192 dpi, rounding to a tenth moves the height by at most 0.13 pixels, well below
    // the half that would change it.
    for (double dpi : { 72.0, 96.0, 120.0, 144.0, 192.0 })
        for (int32_t pixels = 1; pixels <= 400; ++pixels)
            ASSERT_EQ(FontPointsToPixels(FontPixelsToPoints(pixels, dpi), dpi), pixels)
                << pixels << " px at " << dpi;
}

TEST_F(FontPageTest, OfferedFaces_NameEachFamilyOnce)
{
    // A foundry in brackets at the end is cut off, and names that are then equal apart from case
    // become one entry. The three Noto names end as "Noto Serif", while "Mono [x" has no closing
    // bracket and stays whole.
    QStringList offered = OfferedFaceNames({ "DejaVu Sans", "DejaVu Sans [Foundry A]",
        "Noto Serif [B]", "Noto Serif [C]", "noto serif", "Mono [x" });
    EXPECT_EQ(offered, (QStringList { "DejaVu Sans", "Mono [x", "Noto Serif" }));
}

TEST_F(FontPageTest, TheSystemsFamilies_AreEachOfferedOnce)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kFontTab);
        auto* faces = FindControl<QComboBox>(SheetPage(sheet, kFontPage), 1011);
        QSet<QString> seen;
        for (int i = 0; i < faces->count(); ++i) {
            // Folding the case makes two names that differ only in case count as the same family.
            QString folded = faces->itemText(i).toCaseFolded();
            EXPECT_FALSE(seen.contains(folded)) << faces->itemText(i).toStdString();
            seen.insert(folded);
        }
        ClickControl(sheet, IDCANCEL);
    });
}

} // namespace
