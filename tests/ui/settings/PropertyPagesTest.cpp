// SPDX-License-Identifier: GPL-3.0-or-later
// The options sheet driven as a person would: its seven pages and their validation.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Ports.h"
#include "PropertyPagesFixture.h"
#include "support/PrintRow.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"

namespace {

// Base of the plain tests here and of the parameterized suites below, which add a table row each.
// The tests share one pattern: script the answers to the message boxes, drive the sheet inside
// RunSheet, then check Property, the registry or the host folder once it has closed.
class PropertyPagesTest : public PropertyPagesFixture
{
};

// ---- Memo page: the root folder ----

struct RootCase
{
    // Becomes the suffix of the test name, so it may hold letters, digits and underscores only.
    const char* name;
    std::u16string typed; // after the device root when `belowRoot`
    bool belowRoot;
    // Must match the boxes the input brings up, since the answers are scripted before the sheet
    // opens.
    std::vector<int> answers; // to the message boxes, in order
    bool accepted;
    // Read for accepted rows only. A refused row is checked against the unchanged device root
    // instead.
    std::u16string stored; // below the device root
    // Message numbers in the order the boxes appear. Their count is checked too, so an empty list
    // means that no box may come up.
    std::vector<unsigned> messages;
};
VELLU_PRINTABLE_ROW(RootCase)

class RootFolderTest : public PropertyPagesTest, public ::testing::WithParamInterface<RootCase>
{
};

TEST_P(RootFolderTest, TypedRootFolder_IsValidatedAsAPersonExpects)
{
    const RootCase& row = GetParam();
    env.MakeHostDir("Notes");
    for (int answer : row.answers)
        boxes.Answer(answer);
    // The two leading spaces are part of the input: an accepted row shows that they are trimmed.
    // In the first row two spaces, the root and "\Notes\\" end up as the root and "\Notes".
    std::u16string typed = row.belowRoot ? u"  " + env.DeviceRoot() + row.typed : row.typed;
    bool closedByOk = false;
    int result = RunSheet([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, kMemoPage), 1002, ToQString(typed));
        ClickControl(sheet, IDOK);
        // The click is handled before ClickControl returns, so the sheet is hidden by now if OK
        // was accepted. A refused sheet stays open and has to be closed by Cancel for RunSheet to
        // return.
        closedByOk = !sheet->isVisible();
        if (!closedByOk)
            ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(closedByOk, row.accepted);
    EXPECT_EQ(result, row.accepted ? IDOK : IDCANCEL);
    // Fatal, because the loop below indexes the calls by the rows of the table.
    ASSERT_EQ(boxes.Calls().size(), row.messages.size());
    for (size_t i = 0; i < row.messages.size(); ++i)
        EXPECT_EQ(boxes.Calls()[i].text, MessageView(row.messages[i]));
    if (row.accepted) {
        std::u16string expected = env.DeviceRoot() + row.stored;
        EXPECT_EQ(Property::Instance().rootFolder, expected);
        std::vector<std::u16string> history = LoadHistory(u"TopDirHistory");
        ASSERT_FALSE(history.empty());
        // An accepted folder also goes to the front of the history.
        EXPECT_EQ(history.front(), expected);
    } else {
        // The fixture starts with the device root, so this means that nothing was taken over.
        EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot());
    }
}

// OK to message 36 creates the folder. For the relative name that attempt fails and message 28
// follows, hence two answers. Cancel to message 36 refuses the input without a second box. The
// empty name is refused with no box at all.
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

TEST_F(PropertyPagesTest, RootFolderQuestions_UseTheirCaptionsAndIcons)
{
    // One answer for the question and one for the error that follows it.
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
    // The failed attempt must not leave a folder behind.
    EXPECT_FALSE(env.HostExists("relative"));
}

TEST_F(PropertyPagesTest, DeviceRoot_IsRefusedWithItsCaptionAndKeepsTheUserOnTheBox)
{
    boxes.Answer(IDOK);
    RunSheet([&](QWidget* sheet) {
        QWidget* page = SheetPage(sheet, kMemoPage);
        TypeInto(page, 1002, QStringLiteral("\\"));
        // Changing the tab validates the page just as OK does, so the refused root keeps the first
        // page in front.
        ClickTab(sheet, kSecurityTab);
        EXPECT_EQ(SheetTabs(sheet)->currentIndex(), 0);
        // The Security page can be found but has no controls in it, as the switch to it never took
        // place.
        EXPECT_EQ(SheetPage(sheet, kSecurityPage)->findChildren<QWidget*>().size(), 0);
        auto* combo = FindControl<QComboBox>(page, 1002);
        QWidget* focus = sheet->focusWidget();
        // The focus may be reported on the combo box or on the line edit inside it. Either way the
        // user can correct the text at once.
        EXPECT_TRUE(focus == combo || focus == combo->lineEdit());
        ClickControl(sheet, IDCANCEL);
    });
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Can't set root folder as '/'");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Vellu");
    EXPECT_EQ(boxes.Calls()[0].style, MB_ICONERROR);
    EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot());
}

TEST_F(PropertyPagesTest, FileInTheWay_IsNotTakenAsTheRootFolder)
{
    // The name is taken by a file. The sheet treats it as a missing folder and asks to create it,
    // and creating it then fails.
    env.WriteHostFile("plain", "a file, not a folder");
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    RunSheet([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, kMemoPage), 1002, ToQString(env.DeviceRoot() + u"\\plain"));
        ClickControl(sheet, IDOK);
        EXPECT_TRUE(sheet->isVisible());
        ClickControl(sheet, IDCANCEL);
    });
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Directory doesn't exist. Create?");
    EXPECT_EQ(boxes.Calls()[1].text, u"Create directory failed.");
    EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot());
}

TEST_F(PropertyPagesTest, PathTooLongToStore_IsRefusedSilentlyAndNothingIsCreated)
{
    // 300 characters below the root. The length is checked before the question about creating the
    // folder, so neither a box nor a folder may appear.
    std::u16string longPath = env.DeviceRoot() + u"\\" + std::u16string(300, u'x');
    RunSheet([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, kMemoPage), 1002, ToQString(longPath));
        ClickControl(sheet, IDOK);
        EXPECT_TRUE(sheet->isVisible());
        ClickControl(sheet, IDCANCEL);
    });
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(env.ListHost().empty());
    EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot());
}

TEST_F(PropertyPagesTest, MemoPageLeftThenCancel_KeepsTheRootAndWritesTheHistory)
{
    env.MakeHostDir("Kept");
    // An older entry, to show that the new folder is put in front of it and does not replace it.
    ASSERT_TRUE(SaveStringList(u"TopDirHistory", { u"\\old" }));
    std::u16string kept = env.DeviceRoot() + u"\\Kept";
    EXPECT_EQ(RunSheet([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, kMemoPage), 1002, ToQString(kept));
        // Leaving the page takes over the root and writes the history. Cancel undoes neither.
        ClickTab(sheet, kTopTab);
        ClickControl(sheet, IDCANCEL);
    }),
        IDCANCEL);
    EXPECT_EQ(Property::Instance().rootFolder, kept);
    EXPECT_EQ(LoadHistory(u"TopDirHistory"), (std::vector<std::u16string> { kept, u"\\old" }));
    // The history is in the registry already, while the root itself is only in memory.
    EXPECT_FALSE(StoredValueExists(u"TopDir"));
}

TEST_F(PropertyPagesTest, MemoPage_StoresSyncInvertedAndReadOnly)
{
    Property::Instance().keepTitle = 0;
    Property::Instance().openReadOnly = 0;
    RunSheet([&](QWidget* sheet) {
        QWidget* page = SheetPage(sheet, kMemoPage);
        // Box 1021 shows the opposite of keepTitle: 0 is shown checked, and the click that clears
        // it stores 1. Box 1037 shows openReadOnly as it is.
        EXPECT_TRUE(FindControl<QCheckBox>(page, 1021)->isChecked());
        EXPECT_FALSE(FindControl<QCheckBox>(page, 1037)->isChecked());
        ClickControl(page, 1021);
        ClickControl(page, 1037);
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().keepTitle, 1u);
    EXPECT_EQ(Property::Instance().openReadOnly, 1u);
}

TEST_F(PropertyPagesTest, MemoPage_ShowsItsLabelsFromTheMessageTable)
{
    RunSheet([&](QWidget* sheet) {
        QWidget* page = SheetPage(sheet, kMemoPage);
        // Pairs of control identifier and message number.
        const std::pair<int, unsigned> labels[]
            = { { 1049, 234 }, { 1050, 235 }, { 1021, 236 }, { 1051, 237 }, { 1037, 238 } };
        for (const auto& [control, message] : labels) {
            QWidget* widget = FindControl<QWidget>(page, control);
            ASSERT_NE(widget, nullptr) << control;
            // Labels and check boxes have no common base class with a text() method, but both
            // offer a "text" property.
            QString text = widget->property("text").toString();
            EXPECT_EQ(text, MessageText(message)) << control;
        }
        EXPECT_EQ(FindControl<QPushButton>(page, 1003)->text(), QStringLiteral("..."));
        EXPECT_TRUE(FindControl<QComboBox>(page, 1002)->isEditable());
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(PropertyPagesTest, MissingFolder_IsCreatedWithItsParentsOnTheHost)
{
    boxes.Answer(IDOK);
    EXPECT_EQ(RunSheet([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, kMemoPage), 1002, ToQString(env.DeviceRoot() + u"\\a\\b\\c"));
        ClickControl(sheet, IDOK);
    }),
        IDOK);
    // The parents "a" and "a/b" did not exist either, so one OK creates the whole path.
    EXPECT_TRUE(env.HostExists("a/b/c"));
}

TEST_F(PropertyPagesTest, HostPathWithSlashes_IsStoredWithBackslashes)
{
    env.MakeHostDir("Notes");
    RunSheet([&](QWidget* sheet) {
        // A host path with a trailing slash. It is turned into the device form, and the slash at
        // the end is dropped.
        TypeInto(
            SheetPage(sheet, kMemoPage), 1002, QString::fromStdString(env.HostRoot() + "/Notes/"));
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot() + u"\\Notes");
}

TEST_F(PropertyPagesTest, MemoPage_ShowsHistoryFirstAndTheCheckBoxes)
{
    // Stored with backslashes, shown with slashes in the box.
    ASSERT_TRUE(SaveStringList(u"TopDirHistory", { u"\\old\\one", u"\\old\\two" }));
    Property::Instance().keepTitle = 1;
    Property::Instance().openReadOnly = 1;
    RunSheet([&](QWidget* sheet) {
        QWidget* page = SheetPage(sheet, kMemoPage);
        auto* combo = FindControl<QComboBox>(page, 1002);
        // Just the two saved entries: the current root is not added when there is a history.
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->currentText(), QStringLiteral("/old/one"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral("/old/two"));
        EXPECT_FALSE(FindControl<QCheckBox>(page, 1021)->isChecked());
        EXPECT_TRUE(FindControl<QCheckBox>(page, 1037)->isChecked());
        EXPECT_EQ(
            FindControl<QCheckBox>(page, 1021)->text(), QStringLiteral("Sync file name and title"));
        ClickControl(sheet, IDCANCEL);
    });
}

// Without a history the box falls back to the root in use, shown as the host path it stands for.
TEST_F(PropertyPagesTest, EmptyHistory_ShowsTheCurrentRootFolder)
{
    RunSheet([&](QWidget* sheet) {
        auto* combo = FindControl<QComboBox>(SheetPage(sheet, kMemoPage), 1002);
        EXPECT_EQ(combo->currentText(), QString::fromStdString(env.HostRoot()));
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(PropertyPagesTest, CtrlTabAndCtrlPageKeys_ChangePagesFromAnyControl)
{
    std::vector<int> pages;
    RunSheet([&](QWidget* sheet) {
        QTabBar* tabs = SheetTabs(sheet);
        // The focused control is looked up for each key press, because a change of page moves the
        // focus. The sheet itself takes the key if nothing has the focus.
        auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : sheet, key, modifiers);
            PumpEvents();
            pages.push_back(tabs->currentIndex());
        };
        press(Qt::Key_Tab, Qt::ControlModifier);
        press(Qt::Key_PageDown, Qt::ControlModifier);
        press(Qt::Key_PageUp, Qt::ControlModifier);
        // Qt reports Shift+Tab as a key of its own, Key_Backtab.
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        press(Qt::Key_PageUp, Qt::ControlModifier);
        ClickControl(sheet, IDCANCEL);
    });
    ASSERT_EQ(pages.size(), 5u);
    // From page 0: Ctrl+Tab to 1, Page Down to 2, Page Up to 1, Ctrl+Shift+Tab to 0, and a last
    // Page Up wraps round to the end.
    EXPECT_EQ(pages[0], 1);
    EXPECT_EQ(pages[1], 2);
    EXPECT_EQ(pages[2], 1);
    EXPECT_EQ(pages[3], 0);
    // Before the first page comes the last.
    EXPECT_GT(pages[4], 2);
}

// The first-run sheet offers the default root as the Linux folder it stands for.
TEST_F(PropertyPagesTest, DefaultRoot_IsShownAsTheLinuxDocumentsFolder)
{
    // Replaces the root set by the fixture before the sheet is built, since the box is filled from
    // it.
    Property::Instance().rootFolder = u"\\My Documents\\VelluRoot";
    RunSheet([&](QWidget* sheet) {
        auto* combo = FindControl<QComboBox>(SheetPage(sheet, kMemoPage), 1002);
        EXPECT_EQ(combo->currentText().toStdString(), env.HostDir() + "/documents/VelluRoot");
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(PropertyPagesTest, TildePath_IsTheHomeFolder)
{
    // HOME points at the host side of the device root, so "~/Notes" and the device path "\Notes"
    // below that root name the same folder.
    env.SetVariable("HOME", env.HostRoot().c_str());
    env.MakeHostDir("Notes");
    RunSheet([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, kMemoPage), 1002, QStringLiteral("~/Notes"));
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot() + u"\\Notes");
}

// ---- Security page: the time-out ----

struct TimeoutCase
{
    // Also the suffix of the test name, so it is spelled in letters: "MinusOne", not "-1".
    const char* name;
    QString typed;
    bool accepted;
    // Compared for accepted rows only. Refused ones must keep the 5 minutes set by the fixture.
    uint32_t stored;
};
VELLU_PRINTABLE_ROW(TimeoutCase)

class TimeoutTest : public PropertyPagesTest, public ::testing::WithParamInterface<TimeoutCase>
{
};

TEST_P(TimeoutTest, TimeOut_AcceptsOneToSixtyMinutes)
{
    const TimeoutCase& row = GetParam();
    bool closedByOk = false;
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 2);
        QWidget* page = SheetPage(sheet, kSecurityPage);
        TypeInto(page, 1010, row.typed);
        ClickControl(sheet, IDOK);
        // As in the root folder test, a refused sheet is still visible and must be closed by the
        // step itself.
        closedByOk = !sheet->isVisible();
        if (!closedByOk) {
            EXPECT_EQ(SheetTabs(sheet)->currentIndex(), kSecurityTab);
            // The refused value sends the user back to its field, with the Security tab still in
            // front.
            EXPECT_EQ(sheet->focusWidget(), FindControl<QWidget>(page, 1010));
            ClickControl(sheet, IDCANCEL);
        }
    });
    EXPECT_EQ(closedByOk, row.accepted);
    EXPECT_EQ(Property::Instance().passTimeOut, row.accepted ? row.stored : 5u);
    // The refusal is silent: only the sheet staying open and the focus tell the user.
    EXPECT_TRUE(boxes.Calls().empty());
}

// 0 and 61 lie just outside the range, 1 and 60 are its ends. "7min" is read as 7, so text after
// leading digits is ignored, while "abc" has no digits to start with and is refused.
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
        // One click turns the option on, and OK takes it over.
        ClickControl(SheetPage(sheet, kSecurityPage), 1071);
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().useSafeFileName, 1u);
}

TEST_F(PropertyPagesTest, SecurityPage_ChoosesTheFormatOfNotesEncryptedFromNowOn)
{
    constexpr int kBf01 = 1091, kXc01 = 1092;
    // Goes both ways, from each format to the other, so a page that ignored the stored value or
    // always wrote the same one would fail in one of the two rounds.
    for (uint32_t stored : { Property::kCipherXc01, Property::kCipherBf01 }) {
        SCOPED_TRACE(stored);
        Property::Instance().cipherFormat = stored;
        // The button that is not checked at the start. Clicking the checked one would change
        // nothing.
        const int other = stored == Property::kCipherXc01 ? kBf01 : kXc01;
        RunSheet([&](QWidget* sheet) {
            ClickTab(sheet, 2);
            QWidget* page = SheetPage(sheet, kSecurityPage);
            auto* bf01 = FindControl<QRadioButton>(page, kBf01);
            auto* xc01 = FindControl<QRadioButton>(page, kXc01);
            // Both buttons are checked against the stored value, so exactly one of them is on when
            // the page opens.
            EXPECT_EQ(xc01->isChecked(), stored == Property::kCipherXc01);
            EXPECT_EQ(bf01->isChecked(), stored == Property::kCipherBf01);
            EXPECT_EQ(xc01->text(), QStringLiteral("XC01 (Argon2id + XChaCha20-Poly1305)"));
            EXPECT_EQ(bf01->text(), QStringLiteral("BF01 (readable by older devices)"));
            ClickControl(page, other);
            ClickControl(sheet, IDOK);
        });
        EXPECT_EQ(Property::Instance().cipherFormat,
            stored == Property::kCipherXc01 ? Property::kCipherBf01 : Property::kCipherXc01);
    }
}

// ---- Date, Memo view, Toppage, External Apps ----

TEST_F(PropertyPagesTest, ChangedDateThenCancel_KeepsTheChangeInMemoryUntilSaved)
{
    int result = RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 4);
        QWidget* page = SheetPage(sheet, kDatePage);
        auto* reference = FindControl<QPlainTextEdit>(page, 1025);
        EXPECT_TRUE(reference->isReadOnly());
        EXPECT_TRUE(reference->toPlainText().startsWith(QStringLiteral("%y\t:Year(2001)\n")));
        TypeInto(page, 1017, QStringLiteral("%d.%M."));
        // Leaving the Date page takes the new format over. The Cancel that follows closes the
        // sheet without saving.
        ClickTab(sheet, 0);
        ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Property::Instance().dateFormat1, u"%d.%M.");
    // Nothing has been written yet: the change exists in Property alone.
    EXPECT_FALSE(StoredValueExists(u"DateFormat1"));
    // The program's exit saves every setting.
    ASSERT_TRUE(Property::Instance().Save());
    // Clears the values in memory, so the format compared below can only have come from the store.
    Property::Instance().ResetForTests();
    ASSERT_TRUE(Property::Instance().Load());
    EXPECT_EQ(Property::Instance().dateFormat1, u"%d.%M.");
}

TEST_F(PropertyPagesTest, DateReference_HasOneTabStopOfSixteenDialogUnits)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kDateTab);
        auto* reference = FindControl<QPlainTextEdit>(SheetPage(sheet, kDatePage), 1025);
        // A horizontal dialog unit is a quarter of the average character width.
        double unit = QFontMetrics(reference->font()).averageCharWidth() / 4.0;
        EXPECT_DOUBLE_EQ(reference->tabStopDistance(), 16 * unit);
        // The message table separates lines with CR LF, while the text box returns a single line
        // feed.
        EXPECT_EQ(reference->toPlainText(),
            MessageText(67).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(PropertyPagesTest, Ok_SavesEverySetting)
{
    // OK with no page changed still writes the settings, here one from the Memo page and one from
    // the Security page, which was never opened.
    EXPECT_EQ(RunSheet([&](QWidget* sheet) { ClickControl(sheet, IDOK); }), IDOK);
    EXPECT_TRUE(StoredValueExists(u"TopDir"));
    EXPECT_TRUE(StoredValueExists(u"PassTimeOut"));
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PropertyPagesTest, SaveFailingAfterOk_ShowsItsMessageAndStillConfirms)
{
    // A file where the settings folder should be: the store cannot be opened.
    std::string blocked = env.HostDir() + "/blocked";
    // The path is relative to the host root, so "../blocked" puts the file next to it, at the path
    // held in `blocked`.
    env.WriteHostFile("../blocked", "not a folder");
    // Set before the sheet opens, so that the save after OK meets the file where it needs a
    // folder.
    env.SetVariable("XDG_CONFIG_HOME", blocked.c_str());
    boxes.Answer(IDOK);
    // A failed save is reported, but the sheet closes and returns IDOK all the same.
    EXPECT_EQ(RunSheet([&](QWidget* sheet) { ClickControl(sheet, IDOK); }), IDOK);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Save data failed.");
    EXPECT_EQ(boxes.Calls()[0].caption, u"ERROR");
    EXPECT_EQ(boxes.Calls()[0].style, MB_ICONERROR);
}

struct TabStopCase
{
    // Used as the suffix of the test name.
    const char* name;
    // Also the source of the expected value: for an accepted row the test converts this text to a
    // number itself, so such a row must hold plain digits.
    QString typed;
    bool accepted;
};
VELLU_PRINTABLE_ROW(TabStopCase)

class TabStopTest : public PropertyPagesTest, public ::testing::WithParamInterface<TabStopCase>
{
};

TEST_P(TabStopTest, TabStop_MustBePositive)
{
    const TabStopCase& row = GetParam();
    bool closedByOk = false;
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, kMemoViewTab);
        QWidget* page = SheetPage(sheet, kMemoViewPage);
        // The fixture sets a tab stop of 8, which has to survive the refused rows.
        TypeInto(page, 1020, row.typed);
        ClickControl(sheet, IDOK);
        closedByOk = !sheet->isVisible();
        if (!closedByOk) {
            EXPECT_EQ(SheetTabs(sheet)->currentIndex(), kMemoViewTab);
            // After a refusal the Memo view page stays in front with the focus in the field to
            // correct.
            EXPECT_EQ(sheet->focusWidget(), FindControl<QWidget>(page, 1020));
            ClickControl(sheet, IDCANCEL);
        }
    });
    EXPECT_EQ(closedByOk, row.accepted);
    EXPECT_EQ(Property::Instance().tabstop, row.accepted ? uint32_t(row.typed.toInt()) : 8u);
    EXPECT_TRUE(boxes.Calls().empty());
}

// "-4" has to be refused as it stands: the setting is unsigned, and a converted negative number
// would become a huge width. "wide" has no number in it at all.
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
        // A single click on each box leads to 1, so both start out clear.
        ClickControl(page, 1019);
        ClickControl(page, 1070);
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().keepCaret, 1u);
    EXPECT_EQ(Property::Instance().disableSaveDlg, 1u);
}

TEST_F(PropertyPagesTest, TopPage_UseSelectedAndUseBlank)
{
    // An older note, to show that the page displays the present setting and that both buttons
    // replace it.
    Property::Instance().defaultNote = u"vellu://default/old.txt";
    RunSheet(
        [&](QWidget* sheet) {
            ClickTab(sheet, 1);
            QWidget* page = SheetPage(sheet, kTopPage);
            auto* edit = FindControl<QLineEdit>(page, 1046);
            EXPECT_TRUE(edit->isReadOnly());
            EXPECT_EQ(edit->text(), QStringLiteral("vellu://default/old.txt"));
            // Empties the field, so the text found after the next click cannot be left over from
            // the start.
            ClickControl(page, 1048);
            EXPECT_TRUE(edit->text().isEmpty());
            // Takes the address handed to RunSheet as the selected item. It is clicked last, so
            // this is the value that OK stores.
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
        // Typed once with slashes and once with backslashes. Both are stored with backslashes.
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
        // The tab constants of the fixture and the plain indexes used in these tests rely on this
        // order, so a page that is added or moved changes them too.
        EXPECT_EQ(titles,
            (QStringList {
                "Memo", "Toppage", "Security", "Font", "Date", "Memo view", "External Apps" }));
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Property"));
        ClickControl(sheet, IDCANCEL);
    });
}

} // namespace

namespace {

TEST_F(PropertyPagesTest, BrowseButton_StartsAtTheFolderInTheRootFolderBox)
{
    env.MakeHostDir("one/two");
    RunSheet([&](QWidget* sheet) {
        auto* combo = FindControl<QComboBox>(SheetPage(sheet, kMemoPage), 1002);
        // Set directly instead of typed, with a slash after the device root. The chooser has to
        // find the folder from this mixed form.
        combo->setEditText(ToQString(env.DeviceRoot() + u"/one/two"));
        QString selected;
        // Registered inside the running step, with the sheet as `current`: the sheet is still the
        // active modal window and would otherwise be taken for the chooser.
        OnNextModal(
            [&](QWidget* chooser) {
                QTreeWidgetItem* current = FindControl<QTreeWidget>(chooser, 1004)->currentItem();
                // Stays empty if the chooser opens with nothing selected, which then fails the
                // comparison below rather than crashing.
                selected = current ? current->text(0) : QString();
                ClickControl(chooser, IDCANCEL);
            },
            sheet);
        // Returns only after the chooser has closed, so `selected` is filled in by the next line.
        ClickControl(SheetPage(sheet, kMemoPage), 1003);
        EXPECT_EQ(selected, QStringLiteral("two"));
        ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(PropertyPagesTest, BrowseButton_PutsTheChosenFolderIntoTheRootFolderBox)
{
    env.MakeHostDir("picked");
    RunSheet([&](QWidget* sheet) {
        OnNextModal(
            [&](QWidget* chooser) {
                EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Choose folder"));
                auto* tree = FindControl<QTreeWidget>(chooser, 1004);
                QTreeWidgetItem* item = tree->topLevelItem(0);
                // Each folder is expanded before its children are looked through, from the top
                // item down to the chosen folder.
                item->setExpanded(true);
                // Walks the device path one name at a time. Empty parts are skipped, as the
                // leading backslash would otherwise yield a nameless first folder.
                for (const QString& part :
                    ToQString(env.DeviceRoot() + u"\\picked").split(u'\\', Qt::SkipEmptyParts)) {
                    QTreeWidgetItem* next = nullptr;
                    for (int i = 0; i < item->childCount(); ++i)
                        if (item->child(i)->text(0) == part)
                            next = item->child(i);
                    // Leaves the step with the chooser still open. The check in OnNextModal then
                    // closes it and reports that as well.
                    ASSERT_NE(next, nullptr);
                    item = next;
                    item->setExpanded(true);
                }
                tree->setCurrentItem(item);
                ClickControl(chooser, IDOK);
            },
            sheet);
        ClickControl(SheetPage(sheet, kMemoPage), 1003);
        // The chosen folder is shown as a host path with a slash at the end. The root stored after
        // OK has none.
        EXPECT_EQ(FindControl<QComboBox>(SheetPage(sheet, kMemoPage), 1002)->currentText(),
            QString::fromStdString(env.HostRoot() + "/picked/"));
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Property::Instance().rootFolder, env.DeviceRoot() + u"\\picked");
}

TEST_F(PropertyPagesTest, ApplicationBrowseButton_OffersProgramsUnderItsCaption)
{
    RunSheet([&](QWidget* sheet) {
        ClickTab(sheet, 6);
        // As with the folder chooser, the step must be waiting before the click and must pass over
        // the sheet.
        OnNextModal(
            [&](QWidget* chooser) {
                EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Choose application"));
                ClickControl(chooser, IDCANCEL);
            },
            sheet);
        ClickControl(SheetPage(sheet, kExternalAppsPage), 1068);
        // Cancel in the chooser leaves the path field as it was, here empty.
        EXPECT_TRUE(
            FindControl<QLineEdit>(SheetPage(sheet, kExternalAppsPage), 1026)->text().isEmpty());
        ClickControl(sheet, IDCANCEL);
    });
}

} // namespace
