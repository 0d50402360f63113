// The options sheet driven as a person would: its seven pages and their validation.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/core/MessageManager.h"
#include "ModalDriver.h"
#include "platform/Ports.h"
#include "platform/Registry.h"
#include "settings/Property.h"
#include "settings/ui/PropertyPages.h"
#include "support/TestEnvironment.h"
#include "util/ui/QtText.h"

namespace {

// SheetPage looks a page up by these ids, while ClickTab takes the zero-based position of its tab.
// The security page is therefore 111 to the one and 2 to the other, and a change to the tab order
// touches only the ClickTab calls.
constexpr int kMemoPage = 106, kTopPage = 127, kSecurityPage = 111, kFontPage = 117;
constexpr int kDatePage = 118, kMemoViewPage = 122, kExternalAppsPage = 135;

// Each test starts from the same known settings, drives one modal sheet through RunSheet and then
// reads the Property singleton to see what the sheet left there.
class PropertyPagesTest : public ::testing::Test
{
protected:
    // These values are the baseline of the refusal tests: a refused entry must leave the time-out
    // at 5, the tab stop at 8 and the root folder at the device root. The reset comes first
    // because it would wipe values set before it.
    void SetUp() override
    {
        MessageManager::Instance().ResetForTests();
        Property& property = Property::Instance();
        property.ResetForTests();
        property.rootFolder = env.DeviceRoot();
        property.passTimeOut = 5;
        property.tabstop = 8;
        property.dateFormat1 = u"%y/%M/%d";
        property.dateFormat2 = u"%h:%m:%s";
        // The two fonts start in opposite states: the select view has a size of its own, 9 with
        // quality 0, and the details view has size -1, which stands for the default font. The font
        // tests rely on both.
        property.selectViewFont = { u"", 9, 0 };
        property.detailsViewFont = { u"", -1, 0 };
    }
    void TearDown() override { Property::Instance().ResetForTests(); }

    // Shows the sheet; `step` runs inside it and must close it.
    int RunSheet(const std::function<void(QWidget*)>& step, std::u16string_view uri = u"")
    {
        // The step has to be registered before the sheet is shown, because ShowPropertySheet
        // returns only after the sheet has closed. Its result is the button that closed it, IDOK
        // or IDCANCEL.
        OnNextModal(step);
        return ShowPropertySheet(Property::Instance(), nullptr, uri);
    }

    // Asks the settings store itself and not the Property singleton, so that a test can tell a
    // value changed in memory from one that was really saved.
    static bool StoredValueExists(std::u16string_view name)
    {
        RegistryKey key;
        EXPECT_TRUE(key.Create());
        uint32_t type = 0, size = 0;
        // No data buffer is passed, since only the presence of the value matters.
        return key.QueryValue(name, &type, nullptr, &size);
    }

    // The order of these two members matters. The environment installs message box and password
    // handlers that fail the test, and the scripted boxes then replace the first of them. Being
    // destroyed first, they put that handler back before the environment restores the one from
    // before the test.
    TestEnvironment env;
    ScriptedMessageBoxes boxes;
};

// ---- Memo page: the root folder ----

struct RootCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters and digits.
    const char* name;
    std::u16string typed; // after the device root when `belowRoot`
    bool belowRoot;
    std::vector<int> answers; // to the message boxes, in order
    bool accepted;
    // Read only for accepted rows; after a refusal the root folder is compared with the device
    // root instead.
    std::u16string stored; // below the device root
    // Message ids in the order the boxes appear. Each box uses up one answer, so this list and
    // `answers` have the same length in every row.
    std::vector<unsigned> messages;
};

class RootFolderTest : public PropertyPagesTest, public ::testing::WithParamInterface<RootCase>
{
};

// Types one folder, presses OK and compares the outcome with the row: whether the sheet closed,
// which boxes came up, and what became of the setting and the history.
TEST_P(RootFolderTest, TypedRootFolder_IsValidatedAsAPersonExpects)
{
    const RootCase& row = GetParam();
    // The folder exists in every row, so the first row needs no question. The relative name
    // "Notes" must still not be taken for it.
    env.MakeHostDir("Notes");
    for (int answer : row.answers)
        boxes.Answer(answer);
    // The two leading spaces check trimming. With the first row the box receives two spaces, the
    // device root and "\Notes\\", and the stored folder is the device root followed by "\Notes".
    std::u16string typed = row.belowRoot ? u"  " + env.DeviceRoot() + row.typed : row.typed;
    bool closedByOk = false;
    int result = RunSheet([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, kMemoPage), 1002, ToQString(typed));
        ClickControl(sheet, IDOK);
        // A refused entry leaves the sheet visible after OK. It must then be cancelled, or
        // RunSheet would never return.
        closedByOk = !sheet->isVisible();
        if (!closedByOk)
            ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(closedByOk, row.accepted);
    EXPECT_EQ(result, row.accepted ? IDOK : IDCANCEL);
    // Stops the test on a different count, because the loop below indexes the calls by the row's
    // messages.
    ASSERT_EQ(boxes.Calls().size(), row.messages.size());
    for (size_t i = 0; i < row.messages.size(); ++i)
        EXPECT_EQ(boxes.Calls()[i].text, MessageView(row.messages[i]));
    if (row.accepted) {
        std::u16string expected = env.DeviceRoot() + row.stored;
        EXPECT_EQ(Property::Instance().rootFolder, expected);
        // An accepted folder must also be the newest entry of the saved history, which is what the
        // memo page offers first the next time.
        std::vector<std::u16string> history = LoadHistory(u"TopDirHistory");
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.front(), expected);
    } else {
        EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot());
    }
}

// The relative row shows the longest path: message 36 asks whether to create the folder, OK
// agrees, the creation fails, message 28 reports it and the sheet stays open. Answering 36 with
// Cancel ends in a refusal without a second box. A lone backslash and a pair of them are both
// refused with message 66, and an empty box is refused without any message.
INSTANTIATE_TEST_SUITE_P(Cases, RootFolderTest,
    ::testing::Values(RootCase { "SpacesAndTwoTrailingBackslashes", u"\\Notes\\\\", true, {}, true,
                          u"\\Notes", {} },
        RootCase { "DeviceRootRefused", u"\\", false, { IDOK }, false, u"", { 66 } },
        RootCase { "OnlyBackslashesRefused", u"\\\\", false, { IDOK }, false, u"", { 66 } },
        RootCase { "EmptyRefusedSilently", u"", false, {}, false, u"", {} },
        RootCase { "RelativeNameCannotBeCreated", u"Notes", false, { IDOK, IDOK }, false, u"",
            { 36, 28 } },
        RootCase { "MissingFolderCreatedOnOk", u"\\new\\deep", true, { IDOK }, true, u"\\new\\deep",
            { 36 } },
        RootCase { "MissingFolderKeptOnCancel", u"\\new", true, { IDCANCEL }, false, u"", { 36 } }),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The table above compares only message texts; this test takes the same relative-name path to
// check the captions and the button and icon styles.
TEST_F(PropertyPagesTest, RootFolderQuestions_UseTheirCaptionsAndIcons)
{
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    RunSheet([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, kMemoPage), 1002, QStringLiteral("relative"));
        ClickControl(sheet, IDOK);
        ClickControl(sheet, IDCANCEL);
    });
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].caption, u"Create directory");
    EXPECT_EQ(boxes.Calls()[0].style, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(boxes.Calls()[1].caption, u"ERROR");
    EXPECT_EQ(boxes.Calls()[1].style, MB_ICONERROR);
    // Agreeing to create a relative name must not leave a folder below the device root.
    EXPECT_FALSE(env.HostExists("relative"));
}

TEST_F(PropertyPagesTest, MissingFolder_IsCreatedWithItsParentsOnTheHost)
{
    // One answer is enough for three missing levels: the question comes once for the whole path,
    // and a second box would fail the test as unscripted.
    boxes.Answer(IDOK);
    EXPECT_EQ(RunSheet([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, kMemoPage), 1002, ToQString(env.DeviceRoot() + u"\\a\\b\\c"));
        ClickControl(sheet, IDOK);
    }),
        IDOK);
    EXPECT_TRUE(env.HostExists("a/b/c"));
}

TEST_F(PropertyPagesTest, HostPathWithSlashes_IsStoredWithBackslashes)
{
    env.MakeHostDir("Notes");
    RunSheet([&](QWidget* sheet) {
        // Types the path in host form, with slashes and one at the end. The stored form has
        // backslashes and no trailing separator. No answer is scripted, so the existing folder
        // must be recognised without a question.
        TypeInto(
            SheetPage(sheet, kMemoPage), 1002, QString::fromStdString(env.HostRoot() + "/Notes/"));
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot() + u"\\Notes");
}

TEST_F(PropertyPagesTest, MemoPage_ShowsHistoryFirstAndTheCheckBoxes)
{
    ASSERT_TRUE(SaveStringList(u"TopDirHistory", { u"\\old\\one", u"\\old\\two" }));
    Property::Instance().keepTitle = 1;
    Property::Instance().openReadOnly = 1;
    RunSheet([&](QWidget* sheet) {
        QWidget* page = SheetPage(sheet, kMemoPage);
        auto* combo = FindControl<QComboBox>(page, 1002);
        // Only the two history entries are listed. The current root folder, which is the device
        // root here, is neither added nor shown in their place.
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->currentText(), QStringLiteral("\\old\\one"));
        // This box shows the opposite of keepTitle: the setting is 1, so "Sync file name and
        // title" is unchecked. The read-only box below follows its setting directly.
        EXPECT_FALSE(FindControl<QCheckBox>(page, 1021)->isChecked());
        EXPECT_TRUE(FindControl<QCheckBox>(page, 1037)->isChecked());
        EXPECT_EQ(
            FindControl<QCheckBox>(page, 1021)->text(), QStringLiteral("Sync file name and title"));
        ClickControl(sheet, IDCANCEL);
    });
}

// Counterpart of the history test: with nothing saved under TopDirHistory the box falls back to
// the root folder in the settings.
TEST_F(PropertyPagesTest, EmptyHistory_ShowsTheCurrentRootFolder)
{
    RunSheet([&](QWidget* sheet) {
        auto* combo = FindControl<QComboBox>(SheetPage(sheet, kMemoPage), 1002);
        EXPECT_EQ(combo->currentText(), ToQString(env.DeviceRoot()));
        ClickControl(sheet, IDCANCEL);
    });
}

// ---- Security page: the time-out ----

struct TimeoutCase
{
    const char* name;
    QString typed;
    bool accepted;
    // Used only by accepted rows. The zeros in the refused rows are fillers, since those rows
    // expect the 5 from SetUp.
    uint32_t stored;
};

class TimeoutTest : public PropertyPagesTest, public ::testing::WithParamInterface<TimeoutCase>
{
};

// A refused time-out brings up no message box at all; the only sign is that the sheet stays open.
// An unexpected box would fail through the empty call list.
TEST_P(TimeoutTest, TimeOut_AcceptsOneToSixtyMinutes)
{
    const TimeoutCase& row = GetParam();
    bool closedByOk = false;
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 2);
        QWidget* page = SheetPage(sheet, kSecurityPage);
        TypeInto(page, 1010, row.typed);
        ClickControl(sheet, IDOK);
        closedByOk = !sheet->isVisible();
        if (!closedByOk) {
            // After the refusal the security page must still be the current one, so that the
            // person sees the field in question.
            EXPECT_EQ(SheetTabs(sheet)->currentIndex(), 2);
            ClickControl(sheet, IDCANCEL);
        }
    });
    EXPECT_EQ(closedByOk, row.accepted);
    EXPECT_EQ(Property::Instance().passTimeOut, row.accepted ? row.stored : 5u);
    EXPECT_TRUE(boxes.Calls().empty());
}

// The rows sit on both edges of the range, 0 and 1, 60 and 61. Text after leading digits is
// tolerated, so "7min" is stored as 7, whereas "abc" has no digits to use and is refused.
INSTANTIATE_TEST_SUITE_P(Cases, TimeoutTest,
    ::testing::Values(TimeoutCase { "Zero", QStringLiteral("0"), false, 0 },
        TimeoutCase { "SixtyOne", QStringLiteral("61"), false, 0 },
        TimeoutCase { "MinusOne", QStringLiteral("-1"), false, 0 },
        TimeoutCase { "NoDigits", QStringLiteral("abc"), false, 0 },
        TimeoutCase { "One", QStringLiteral("1"), true, 1 },
        TimeoutCase { "Sixty", QStringLiteral("60"), true, 60 },
        TimeoutCase { "SevenMin", QStringLiteral("7min"), true, 7 }),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(PropertyPagesTest, SecurityPage_StoresRandomFileNames)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 2);
        // A single click ends in 1, which relies on the box being unchecked after the reset in
        // SetUp.
        ClickControl(SheetPage(sheet, kSecurityPage), 1071);
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().useSafeFileName, 1u);
}

// ---- Font page ----

struct FontSizeCase
{
    const char* name;
    QString typed;
    bool accepted;
};

class FontSizeTest : public PropertyPagesTest, public ::testing::WithParamInterface<FontSizeCase>
{
};

TEST_P(FontSizeTest, FontSize_MustBeDigitsAboveZero)
{
    const FontSizeCase& row = GetParam();
    // Unlike the time-out, a bad font size raises a warning, so exactly the refused rows need an
    // answer. An answer scripted for an accepted row would stay unused and hide nothing, but a
    // missing one fails the test.
    if (!row.accepted)
        boxes.Answer(IDOK);
    bool closedByOk = false;
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 3);
        TypeInto(SheetPage(sheet, kFontPage), 1013, row.typed);
        ClickControl(sheet, IDOK);
        closedByOk = !sheet->isVisible();
        if (!closedByOk)
            ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(closedByOk, row.accepted);
    if (row.accepted) {
        EXPECT_TRUE(boxes.Calls().empty());
        // Accepted rows hold digits only, so toInt gives the number that must be stored: "40"
        // becomes 40.
        EXPECT_EQ(Property::Instance().selectViewFont.size, row.typed.toInt());
    } else {
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, u"Invalid font size");
        EXPECT_EQ(boxes.Calls()[0].caption, u"Vellu");
        EXPECT_EQ(boxes.Calls()[0].style, MB_ICONWARNING);
    }
}

// The whole text has to be a number here: "12pt" is refused, although the time-out field takes
// "7min". The value 40 is accepted even though the drop-down list does not normally contain it.
INSTANTIATE_TEST_SUITE_P(Cases, FontSizeTest,
    ::testing::Values(FontSizeCase { "WithUnit", QStringLiteral("12pt"), false },
        FontSizeCase { "Zero", QStringLiteral("0"), false },
        FontSizeCase { "Empty", QString(), false },
        FontSizeCase { "Twelve", QStringLiteral("12"), true },
        FontSizeCase { "Forty", QStringLiteral("40"), true }),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Uses two sheets in a row: the first stores 40, and the second builds its list anew from that
// setting.
TEST_F(PropertyPagesTest, SizeOutsideTheList_IsOfferedFirstNextTime)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 3);
        TypeInto(SheetPage(sheet, kFontPage), 1013, QStringLiteral("40"));
        ClickControl(sheet, IDOK);
    });
    ASSERT_EQ(Property::Instance().selectViewFont.size, 40);
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 3);
        auto* sizes = FindControl<QComboBox>(SheetPage(sheet, kFontPage), 1013);
        EXPECT_EQ(sizes->itemText(0), QStringLiteral("40"));
        EXPECT_EQ(sizes->currentIndex(), 0);
        EXPECT_EQ(sizes->itemText(1), QStringLiteral("6"));
        // The stored 40 stands in front of the 27 regular sizes, which begin with 6, and that
        // makes 28 entries.
        EXPECT_EQ(sizes->count(), 28);
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(PropertyPagesTest, DefaultFont_StoresMinusOneAndNoNameWhateverTheListsShow)
{
    // Starts with a font of its own, so that the group is enabled and shows 14, and with quality
    // 5, so that the ClearType box is checked. The click on 1015 then has a visible state to
    // switch off.
    Property::Instance().selectViewFont = { u"Whatever", 14, 5 };
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 3);
        QWidget* page = SheetPage(sheet, kFontPage);
        EXPECT_TRUE(FindControl<QWidget>(page, 1011)->isEnabled());
        EXPECT_TRUE(FindControl<QCheckBox>(page, 1059)->isChecked());
        EXPECT_EQ(FindControl<QComboBox>(page, 1013)->currentText(), QStringLiteral("14"));
        ClickControl(page, 1015);
        // The face, size and ClearType controls are disabled together. Their contents no longer
        // count: OK must store -1 and an empty name, not 14 and the face shown.
        EXPECT_FALSE(FindControl<QWidget>(page, 1011)->isEnabled());
        EXPECT_FALSE(FindControl<QWidget>(page, 1013)->isEnabled());
        EXPECT_FALSE(FindControl<QWidget>(page, 1059)->isEnabled());
        ClickControl(sheet, IDOK);
    });
    const FontSetting& font = Property::Instance().selectViewFont;
    EXPECT_EQ(font.size, -1);
    EXPECT_TRUE(font.name.empty());
    // The ClearType box keeps its check, so the quality stays ClearType.
    EXPECT_EQ(font.quality, 5);
}

TEST_F(PropertyPagesTest, DefaultFontGroup_ShowsSizeNineDisabled)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 3);
        QWidget* page = SheetPage(sheet, kFontPage);
        EXPECT_TRUE(FindControl<QCheckBox>(page, 1016)->isChecked());
        EXPECT_FALSE(FindControl<QWidget>(page, 1012)->isEnabled());
        // The details view font has size -1 in the settings, but the disabled box shows 9 and not
        // the marker value.
        EXPECT_EQ(FindControl<QComboBox>(page, 1014)->currentText(), QStringLiteral("9"));
        auto* faces = FindControl<QComboBox>(page, 1012);
        // Face names that begin with '@' are the variants for vertical text and must not be
        // offered.
        for (int i = 0; i < faces->count(); ++i)
            EXPECT_FALSE(faces->itemText(i).startsWith(u'@'));
        // Compares each face with the one before it, hence the start at 1. Names that differ only
        // in case may stand in either order, and a list with fewer than two faces passes.
        for (int i = 1; i < faces->count(); ++i)
            EXPECT_LE(
                QString::compare(faces->itemText(i - 1), faces->itemText(i), Qt::CaseInsensitive),
                0);
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(PropertyPagesTest, ClearTypeChecked_StoresQualityFive)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 3);
        // SetUp stored quality 0, so this click checks the box. The size of 9 must come through
        // unchanged, because only the quality was touched.
        ClickControl(SheetPage(sheet, kFontPage), 1059);
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().selectViewFont.quality, 5);
    EXPECT_EQ(Property::Instance().selectViewFont.size, 9);
}

// ---- Date, Memo view, Toppage, External Apps ----

TEST_F(PropertyPagesTest, ChangedDateThenCancel_KeepsTheChangeInMemoryUntilSaved)
{
    int result = RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 4);
        QWidget* page = SheetPage(sheet, kDatePage);
        // Control ids are unique only within a page: 1025 is this read-only reference text here
        // and an editable path on the external apps page. Lookups therefore start from the page
        // and not from the sheet.
        auto* reference = FindControl<QPlainTextEdit>(page, 1025);
        EXPECT_TRUE(reference->isReadOnly());
        EXPECT_TRUE(reference->toPlainText().startsWith(QStringLiteral("%y\t:Year(2001)\n")));
        TypeInto(page, 1017, QStringLiteral("%d.%M."));
        // Goes to another page before cancelling, so the typed format has been through a page
        // change. Cancel then returns IDCANCEL but does not take the format back.
        ClickTab(sheet, 0);
        ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Property::Instance().dateFormat1, u"%d.%M.");
    // Up to this point the new format exists in memory only; nothing has been written to the
    // store.
    EXPECT_FALSE(StoredValueExists(u"DateFormat1"));
    // The program's exit saves every setting.
    ASSERT_TRUE(Property::Instance().Save());
    // Clears the singleton before loading, so that the format checked below can only have come
    // from the store.
    Property::Instance().ResetForTests();
    ASSERT_TRUE(Property::Instance().Load());
    EXPECT_EQ(Property::Instance().dateFormat1, u"%d.%M.");
}

TEST_F(PropertyPagesTest, Ok_SavesEverySetting)
{
    // OK is pressed without visiting another page or changing anything. PassTimeOut belongs to the
    // security page, so finding it stored shows that OK saves more than the page on view.
    EXPECT_EQ(RunSheet([&](QWidget* sheet) { ClickControl(sheet, IDOK); }), IDOK);
    EXPECT_TRUE(StoredValueExists(u"TopDir"));
    EXPECT_TRUE(StoredValueExists(u"PassTimeOut"));
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PropertyPagesTest, SaveFailingAfterOk_ShowsItsMessageAndStillConfirms)
{
    // A file where the settings folder should be: the store cannot be opened.
    std::string blocked = env.HostDir() + "/blocked";
    // The path is relative to the device root's host folder, so "../blocked" lands beside it, at
    // the very path held in `blocked`.
    env.WriteHostFile("../blocked", "not a folder");
    // Set through the environment object, which puts the previous value back when the test ends.
    env.SetVariable("XDG_CONFIG_HOME", blocked.c_str());
    boxes.Answer(IDOK);
    // The failed save is reported in one box, yet the sheet closes and the result is still IDOK.
    EXPECT_EQ(RunSheet([&](QWidget* sheet) { ClickControl(sheet, IDOK); }), IDOK);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Save data failed.");
    EXPECT_EQ(boxes.Calls()[0].caption, u"ERROR");
    EXPECT_EQ(boxes.Calls()[0].style, MB_ICONERROR);
}

struct TabStopCase
{
    const char* name;
    QString typed;
    bool accepted;
};

class TabStopTest : public PropertyPagesTest, public ::testing::WithParamInterface<TabStopCase>
{
};

// Refused tab stops are silent, like refused time-outs: the sheet stays open, no box appears and
// the 8 from SetUp remains.
TEST_P(TabStopTest, TabStop_MustBePositive)
{
    const TabStopCase& row = GetParam();
    bool closedByOk = false;
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 5);
        TypeInto(SheetPage(sheet, kMemoViewPage), 1020, row.typed);
        ClickControl(sheet, IDOK);
        closedByOk = !sheet->isVisible();
        if (!closedByOk)
            ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(closedByOk, row.accepted);
    // The typed text is converted only for accepted rows, so "-4" never reaches the unsigned cast.
    EXPECT_EQ(Property::Instance().tabstop, row.accepted ? uint32_t(row.typed.toInt()) : 8u);
    EXPECT_TRUE(boxes.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TabStopTest,
    ::testing::Values(TabStopCase { "Zero", QStringLiteral("0"), false },
        TabStopCase { "Negative", QStringLiteral("-4"), false },
        TabStopCase { "Text", QStringLiteral("wide"), false },
        TabStopCase { "Four", QStringLiteral("4"), true }),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(PropertyPagesTest, MemoViewPage_StoresItsChecks)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 5);
        QWidget* page = SheetPage(sheet, kMemoViewPage);
        // The two clicks are independent: 1019 sets keepCaret and 1070 sets disableSaveDlg. Both
        // boxes have to start unchecked for one click to give 1.
        ClickControl(page, 1019);
        ClickControl(page, 1070);
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().keepCaret, 1u);
    EXPECT_EQ(Property::Instance().disableSaveDlg, 1u);
}

TEST_F(PropertyPagesTest, TopPage_UseSelectedAndUseBlank)
{
    Property::Instance().defaultNote = u"vellu://default/old.txt";
    RunSheet(
        [&](QWidget* sheet) {
            ClickTab(sheet, 1);
            QWidget* page = SheetPage(sheet, kTopPage);
            auto* edit = FindControl<QLineEdit>(page, 1046);
            EXPECT_TRUE(edit->isReadOnly());
            EXPECT_EQ(edit->text(), QStringLiteral("vellu://default/old.txt"));
            // Clears the old note first, so the text that 1047 brings in afterwards can only be
            // the URI handed to the sheet. Only that last state is stored by OK.
            ClickControl(page, 1048);
            EXPECT_TRUE(edit->text().isEmpty());
            ClickControl(page, 1047);
            ClickControl(sheet, IDOK);
        },
        u"vellu://default/work/plan.txt");
    EXPECT_EQ(Property::Instance().defaultNote, u"vellu://default/work/plan.txt");
}

TEST_F(PropertyPagesTest, ExternalAppsPage_ShowsTheCautionAndStoresThePaths)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 6);
        QWidget* page = SheetPage(sheet, kExternalAppsPage);
        auto* caution = FindControl<QPlainTextEdit>(page, 1069);
        EXPECT_TRUE(caution->isReadOnly());
        EXPECT_TRUE(caution->toPlainText().startsWith(QStringLiteral("CAUTION:\nIf external")));
        ClickControl(page, 1064);
        TypeInto(page, 1025, QStringLiteral("/usr/bin/editor"));
        TypeInto(page, 1026, QStringLiteral("\\opt\\viewer"));
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().useSoftwareAssoc, 1u);
    EXPECT_EQ(Property::Instance().extApp1, u"\\usr\\bin\\editor");
    EXPECT_EQ(Property::Instance().extApp2, u"\\opt\\viewer");
}

TEST_F(PropertyPagesTest, Tabs_AreTheSevenPagesInOrder)
{
    RunSheet([&](QWidget* sheet) {
        QTabBar* tabs = SheetTabs(sheet);
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        // The order is part of the check because the other tests select pages by position, for
        // example 3 for Font and 6 for External Apps.
        EXPECT_EQ(titles,
            (QStringList {
                "Memo", "Toppage", "Security", "Font", "Date", "Memo view", "External Apps" }));
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Property"));
        ClickControl(sheet, IDCANCEL);
    });
}

} // namespace

namespace {

TEST_F(PropertyPagesTest, BrowseButton_PutsTheChosenFolderIntoTheRootFolderBox)
{
    env.MakeHostDir("picked");
    RunSheet([&](QWidget* sheet) {
        // The chooser opens inside the click on 1003 further down, which returns only after the
        // chooser has closed. Its step must therefore be registered before that click.
        OnNextModal(
            [&](QWidget* chooser) {
                EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Choose folder"));
                auto* tree = FindControl<QTreeWidget>(chooser, 1004);
                QTreeWidgetItem* item = tree->topLevelItem(0);
                item->setExpanded(true);
                // Walks the tree one folder per path part. A root of "\tmp\x\root" gives tmp, x,
                // root and picked; the empty part before the leading backslash is skipped.
                for (const QString& part :
                    ToQString(env.DeviceRoot() + u"\\picked").split(u'\\', Qt::SkipEmptyParts)) {
                    QTreeWidgetItem* next = nullptr;
                    for (int i = 0; i < item->childCount(); ++i)
                        if (item->child(i)->text(0) == part)
                            next = item->child(i);
                    ASSERT_NE(next, nullptr);
                    item = next;
                    // Each folder is expanded before the next round searches its children, just as
                    // a person opens the tree level by level.
                    item->setExpanded(true);
                }
                tree->setCurrentItem(item);
                ClickControl(chooser, IDOK);
            },
            sheet);
        ClickControl(SheetPage(sheet, kMemoPage), 1003);
        // The chooser delivers the folder with a trailing backslash, and OK removes it: "\picked\"
        // in the box becomes "\picked" in the settings.
        EXPECT_EQ(FindControl<QComboBox>(SheetPage(sheet, kMemoPage), 1002)->currentText(),
            ToQString(env.DeviceRoot() + u"\\picked\\"));
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot() + u"\\picked");
}

TEST_F(PropertyPagesTest, ApplicationBrowseButton_OffersProgramsUnderItsCaption)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 6);
        // As with the folder chooser, the step is registered before the click that opens the
        // dialog.
        OnNextModal(
            [&](QWidget* chooser) {
                EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Choose application"));
                ClickControl(chooser, IDCANCEL);
            },
            sheet);
        ClickControl(SheetPage(sheet, kExternalAppsPage), 1068);
        // Cancelling the chooser must leave the path field as it was, which is empty here.
        EXPECT_TRUE(
            FindControl<QLineEdit>(SheetPage(sheet, kExternalAppsPage), 1026)->text().isEmpty());
        ClickControl(sheet, IDCANCEL);
    });
}

} // namespace
