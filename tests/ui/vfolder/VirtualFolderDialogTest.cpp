// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual folder dialog, the "Filter settings" sheet and the filter dialogs, each
// checked in the written vfolder.xml and in the tree once "Search result" is expanded.
#include "ui/search/SearchUiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>

#include <fstream>
#include <iterator>

#include "crypt/CryptManager.h"
#include "platform/DevicePath.h"
#include "support/PrintRow.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/TreeImages.h"
#include "ui/vfolder/FilterDialogs.h"
#include "vfolder/VFLimitFilter.h"
#include "vfolder/VFManager.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"

namespace {

// Works the virtual folder dialog and its nested sheet and filter dialogs through scripted steps,
// then checks the result in the written definition file and in the tree. A test builds definitions
// as chains of generator, filters and store, saves them through the manager and queues its steps
// before it opens the dialog. Each step names the window it expects, and a dialog appears again in
// the script when a nested one has closed. Results are captured into locals and compared after the
// dialog returns. Two smaller parameterized suites cover the number parsing and the sort dialog.
class VirtualFolderDialogTest : public SearchUiFixture
{
protected:
    VFManager& Manager() { return *Frame().VirtualFolders(); }

    // A saved definition over the root with the given filters (in chain order).
    static VFolderDef Definition(
        std::u16string name, std::vector<std::unique_ptr<VFStream>> filters = {})
    {
        VFolderDef def;
        def.name = std::move(name);
        def.saved = true;
        def.head = std::make_unique<VFDirectoryGenerator>(u"", false);
        auto store = std::make_unique<VFStore>();
        // The raw pointer is kept before the store moves into the chain. Moving a unique_ptr does
        // not move the object, so def.store stays valid while def.head owns the chain.
        def.store = store.get();
        std::unique_ptr<VFStream> tail = std::move(store);
        // The chain is built from its end, because each stage takes ownership of the one after it.
        // For filters { limit, sort } the store goes under sort, sort under limit and limit under
        // the generator, so notes pass limit first and sort second.
        for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
            (*it)->SetSuccessor(std::move(tail));
            tail = std::move(*it);
        }
        def.head->SetSuccessor(std::move(tail));
        return def;
    }
    void SaveDefinitions(std::vector<VFolderDef> defs)
    {
        ASSERT_TRUE(Manager().Save(defs.data(), defs.size()));
    }
    // Saved rows "first" and "second", then an unsaved grep folder below them.
    void SaveTwoDefinitionsAndAGrepFolder()
    {
        std::vector<VFolderDef> defs;
        defs.push_back(Definition(u"first"));
        defs.push_back(Definition(u"second"));
        SaveDefinitions(std::move(defs));
        ASSERT_NE(Manager().CreateGrepFolder(u"", u"x", false, false, false, false), nullptr);
    }
    static QString DefinitionFile()
    {
        std::ifstream in(ToHostPath(VFManager::DefinitionFilePath()), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The bytes are taken as UTF-16, two to a unit, which is why the length is halved. A file
        // that cannot be opened yields an empty string.
        return QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(bytes.size() / 2));
    }
    static QTreeWidget* List(QWidget& dialog, int id)
    {
        return FindControl<QTreeWidget>(&dialog, id);
    }
    static QStringList Rows(QWidget& dialog, int id)
    {
        QStringList rows;
        QTreeWidget* list = List(dialog, id);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0);
        return rows;
    }
    static void Focus(QWidget& dialog, int listId, int row)
    {
        QTreeWidget* list = List(dialog, listId);
        // The row is made current and selected, so the dialog sees it as chosen whichever of the
        // two it goes by.
        list->setCurrentItem(list->topLevelItem(row));
        list->topLevelItem(row)->setSelected(true);
    }
    static void DoubleClick(QWidget& dialog, int listId, int row)
    {
        QTreeWidget* list = List(dialog, listId);
        QTreeWidgetItem* item = list->topLevelItem(row);
        QRect rect = list->visualItemRect(item);
        // A real double click starts with an ordinary click, so that is sent first. The rectangle
        // is in viewport coordinates, and so the events go to the viewport and not to the list
        // itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    static bool HasImage(QTreeWidgetItem* item, int image)
    {
        // Cache keys are equal only for icons that share the same data, so this checks that the
        // item uses the very icon TreeImage gives, not one that merely looks like it.
        return item->icon(0).cacheKey() == TreeImage(image).cacheKey();
    }
    void OpenDialog() { Frame().OnCommand(cmd::VirtualFolder); }
};

TEST_F(VirtualFolderDialogTest, TwoSavedOneUnsaved_ThreeRowsBoundaryTwo_SaveMovesRows)
{
    env.WriteHostFile("a.txt", "a\r\nx\r\n");
    StartSearchFrame();
    // A failed ASSERT in a helper leaves only that helper; this wrapper makes it end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(SaveTwoDefinitionsAndAGrepFolder());
    QStringList before;
    QStringList afterUncheck;
    QStringList afterCheck;
    // In dialog 132 the list is 1041 and the saved box 1042; 1043 moves a row up, 1044 moves it
    // down, 1045 makes a new definition, 1046 deletes one and 1047 renames one. Several of these
    // numbers mean other controls in the sheet, so an id has to be read together with its window.
    script.Then(QStringLiteral("132"), [&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Virtual folder settings"));
        before = Rows(dialog, 1041);
        QTreeWidget* list = List(dialog, 1041);
        // Image 8 marks a saved row and image 6 an unsaved one. The saved rows form a block at the
        // top, and the boundary is the index of the first row below it, here 2.
        EXPECT_TRUE(HasImage(list->topLevelItem(0), 8));
        EXPECT_TRUE(HasImage(list->topLevelItem(2), 6));
        // No row is chosen yet, so the controls that act on a row must be disabled.
        for (int id : { 1042, 1043, 1044 })
            EXPECT_FALSE(FindControl<QWidget>(&dialog, id)->isEnabled()) << id;
        Focus(dialog, 1041, 0);
        auto* save = FindControl<QCheckBox>(&dialog, 1042);
        EXPECT_TRUE(save->isEnabled());
        EXPECT_TRUE(save->isChecked());
        // The top row cannot go further up, so only the button for moving down is enabled.
        EXPECT_FALSE(FindControl<QWidget>(&dialog, 1043)->isEnabled());
        EXPECT_TRUE(FindControl<QWidget>(&dialog, 1044)->isEnabled());
        save->click(); // unchecked: "first" becomes unsaved at the new boundary 1
        afterUncheck = Rows(dialog, 1041);
        EXPECT_TRUE(HasImage(list->topLevelItem(1), 6));
        // Row 2 is still the grep result, because unchecking "first" only changed the order of the
        // two rows above it.
        Focus(dialog, 1041, 2);
        EXPECT_FALSE(save->isChecked());
        save->click(); // checked: the grep result goes to the boundary (1), which becomes 2
        afterCheck = Rows(dialog, 1041);
        EXPECT_TRUE(HasImage(list->topLevelItem(1), 8));
        ClickButton(dialog, IDOK);
    });
    OpenDialog();
    EXPECT_EQ(before, (QStringList { "first", "second", "Grep result001" }));
    EXPECT_EQ(afterUncheck, (QStringList { "second", "first", "Grep result001" }));
    EXPECT_EQ(afterCheck, (QStringList { "second", "Grep result001", "first" }));
    QString file = DefinitionFile();
    EXPECT_TRUE(file.contains(QStringLiteral("<vfolder name=\"second\">")));
    EXPECT_TRUE(file.contains(QStringLiteral("<vfolder name=\"Grep result001\">")));
    // Only saved rows reach the file. "first" is missing here but still appears in the tree below,
    // so an unsaved definition lives on in memory.
    EXPECT_FALSE(file.contains(QStringLiteral("\"first\"")));
    EXPECT_LT(
        file.indexOf(QStringLiteral("second")), file.indexOf(QStringLiteral("Grep result001")));
    QStringList labels = VirtualFolderLabels();
    // Sorted so that the check covers which folders exist and not the order in which the tree
    // lists them.
    labels.sort(Qt::CaseInsensitive);
    EXPECT_EQ(labels, (QStringList { "first", "Grep result001", "second" }));
}

TEST_F(VirtualFolderDialogTest, NewThenOkUntouched_AddsSavedGrepResultListingEveryPlainNote)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("work/b.txt", "b\r\n");
    CryptManager crypt;
    crypt.Init("pw");
    // The encrypted note has no matching entry in the expected contents at the end: the untouched
    // new definition lists "a" and "b" but not "secret".
    SecureAString image = crypt.EncryptBuffer("secret\r\n");
    env.WriteHostFile("secret.chi", image.View());
    StartSearchFrame();
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first"));
    SaveDefinitions(std::move(defs));
    // Reading the labels also leaves the virtual root expanded, as the next line confirms. The
    // step can then observe that opening the dialog collapses it.
    ASSERT_EQ(VirtualFolderLabels(), QStringList { "first" });
    ASSERT_TRUE(Tree().VirtualRootItem()->isExpanded());
    QString shownPage;
    QStringList rows;
    bool collapsed = false;
    script
        .Then(QStringLiteral("132"),
            [this, &collapsed](QWidget& dialog) {
                // Has to be read while the dialog is up, since the later call to
                // VirtualFolderLabels opens the node again.
                collapsed = !Tree().VirtualRootItem()->isExpanded();
                ClickButton(dialog, 1045);
            })
        .Then(QStringLiteral("PropertySheet"),
            [&shownPage](QWidget& sheet) {
                EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Filter settings"));
                shownPage = sheet.findChild<QStackedWidget*>()->currentWidget()->objectName();
                ClickButton(sheet, IDOK);
            })
        .Then(QStringLiteral("132"), [&rows](QWidget& dialog) {
            // The same dialog carries on after the sheet was confirmed. The new row stands after
            // "first" and has the image of a saved row without the box being clicked.
            rows = Rows(dialog, 1041);
            EXPECT_TRUE(HasImage(List(dialog, 1041)->topLevelItem(1), 8));
            ClickButton(dialog, IDOK);
        });
    OpenDialog();
    EXPECT_TRUE(collapsed);
    EXPECT_EQ(shownPage, QStringLiteral("139"));
    EXPECT_EQ(rows, (QStringList { "first", "Grep result001" }));
    // The node was closed for the dialog, so opening it lists the definitions afresh.
    EXPECT_EQ(VirtualFolderLabels(), (QStringList { "first", "Grep result001" }));
    EXPECT_TRUE(DefinitionFile().contains(QStringLiteral("<vfolder name=\"Grep result001\">")));
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("Grep result001")), (QStringList { "a", "b" }));
}

TEST_F(VirtualFolderDialogTest, RenameToEmptyText_SavesEmptyName)
{
    StartSearchFrame();
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first"));
    SaveDefinitions(std::move(defs));
    script.Then(QStringLiteral("132"), [](QWidget& dialog) {
        // The label editor commits when it loses the focus: the dialog must be active.
        dialog.activateWindow();
        QApplication::setActiveWindow(&dialog);
        (void)QTest::qWaitForWindowActive(&dialog, 1000);
        Focus(dialog, 1041, 0);
        ClickButton(dialog, 1047);
        // The in-place editor is a child of the list and exists only while a label is being
        // edited, so it can be looked up only after the rename button was clicked.
        auto* editor = List(dialog, 1041)->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the events that follow the Return key run, so the editor has handed its text to the
        // row before the rows are read.
        QApplication::processEvents();
        // The expected value is a list with one empty entry, not an empty list: the row must
        // remain, with no text.
        EXPECT_EQ(Rows(dialog, 1041), QStringList { QString() });
        ClickButton(dialog, IDOK);
    });
    OpenDialog();
    EXPECT_TRUE(DefinitionFile().contains(QStringLiteral("<vfolder name=\"\">")));
    EXPECT_EQ(VirtualFolderLabels(), QStringList { QString() });
}

TEST_F(VirtualFolderDialogTest, DeleteFilterRowThenCancelSheet_LeavesDefinition)
{
    // The string constructor with a count takes the first character only, so a.txt holds the line
    // "a" and the first line matches the file's base name.
    for (const char* name : { "a.txt", "b.txt", "c.txt" })
        env.WriteHostFile(name, std::string(name, 1) + "\r\n");
    StartSearchFrame();
    std::vector<std::unique_ptr<VFStream>> filters;
    filters.push_back(std::make_unique<VFLimitFilter>(2));
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first", std::move(filters)));
    SaveDefinitions(std::move(defs));
    QStringList filterRows;
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"),
            [&filterRows](QWidget& sheet) {
                filterRows = Rows(sheet, 1044);
                Focus(sheet, 1044, 0);
                // Button 1051 removes the row from the sheet's list at once. Cancel must then drop
                // that change, so the definition still has its limit when the outer dialog is
                // confirmed.
                ClickButton(sheet, 1051);
                EXPECT_EQ(List(sheet, 1044)->topLevelItemCount(), 0);
                ClickButton(sheet, IDCANCEL);
            })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    OpenDialog();
    EXPECT_EQ(filterRows, (QStringList { "Num of items" }));
    EXPECT_TRUE(DefinitionFile().contains(QStringLiteral("<limit number=\"2\">")));
    // Three notes exist and the limit is 2, so two entries show that the filter is still at work
    // and not just still in the file.
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("first")).size(), 2);
}

TEST_F(VirtualFolderDialogTest, SortMovedAboveLimit_ChangesElementOrderInFile)
{
    env.WriteHostFile("b.txt", "b\r\n");
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("c.txt", "c\r\n");
    StartSearchFrame();
    std::vector<std::unique_ptr<VFStream>> filters;
    filters.push_back(std::make_unique<VFLimitFilter>(2));
    filters.push_back(std::make_unique<VFSortFilter>(kSortFileNameDsc));
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first", std::move(filters)));
    SaveDefinitions(std::move(defs));
    QString before = DefinitionFile();
    // The file lists the stages from the end of the chain to its start. The chain is limit then
    // sort, so the sort element comes first, the reverse of the rows in the sheet.
    ASSERT_LT(before.indexOf(QStringLiteral("<sort")), before.indexOf(QStringLiteral("<limit")));
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"),
            [](QWidget& sheet) {
                // In the sheet 1045 moves a filter up and 1046 moves it down. Nothing is chosen at
                // first, and then the last of two rows is, which can only go up.
                EXPECT_FALSE(FindControl<QWidget>(&sheet, 1045)->isEnabled());
                Focus(sheet, 1044, 1);
                EXPECT_TRUE(FindControl<QWidget>(&sheet, 1045)->isEnabled());
                EXPECT_FALSE(FindControl<QWidget>(&sheet, 1046)->isEnabled());
                ClickButton(sheet, 1045);
                EXPECT_EQ(Rows(sheet, 1044), (QStringList { "Sort", "Num of items" }));
                ClickButton(sheet, IDOK);
            })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    OpenDialog();
    QString after = DefinitionFile();
    // The chain is now sort then limit, so the elements in the file have changed places as well.
    EXPECT_LT(after.indexOf(QStringLiteral("<limit")), after.indexOf(QStringLiteral("<sort")));
    // All notes sorted descending, then the first two: c and b.
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("first")), (QStringList { "b", "c" }));
}

TEST_F(VirtualFolderDialogTest, MovedAfterVisitingTheSourcePage_OrderWrittenOnOk)
{
    StartSearchFrame();
    std::vector<std::unique_ptr<VFStream>> filters;
    filters.push_back(std::make_unique<VFLimitFilter>(2));
    filters.push_back(std::make_unique<VFSortFilter>(kSortFileNameDsc));
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first", std::move(filters)));
    SaveDefinitions(std::move(defs));
    QStringList shown;
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"),
            [&shown](QWidget& sheet) {
                auto* tabs = sheet.findChild<QTabBar*>(QStringLiteral("tabs"));
                // Going to the source page and back means that page has been shown by the time OK
                // is clicked. Writing its values must not bring back the old order of the filters.
                tabs->setCurrentIndex(0);
                tabs->setCurrentIndex(1);
                Focus(sheet, 1044, 1);
                ClickButton(sheet, 1045);
                shown = Rows(sheet, 1044);
                ClickButton(sheet, IDOK);
            })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    OpenDialog();
    EXPECT_EQ(shown, (QStringList { "Sort", "Num of items" }));
    QString after = DefinitionFile();
    EXPECT_LT(after.indexOf(QStringLiteral("<limit")), after.indexOf(QStringLiteral("<sort")));
}

// Refused numbers leave the keyboard in the field, its text selected to be typed over.
TEST_F(VirtualFolderDialogTest, RefusedNumber_FocusBackInTheField)
{
    StartSearchFrame();
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first"));
    SaveDefinitions(std::move(defs));
    struct Seen
    {
        bool focused = false;
        QString selected;
    };
    Seen number, days;
    // Two refusals are expected, one in the number dialog and one in the timestamp dialog, and
    // each message box needs its own answer queued beforehand.
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    // Shared by both dialogs: enters a refused zero, confirms, and reads focus and selection while
    // the dialog is still open. Cancel then closes it, so no filter is added and the sheet can
    // take its next step.
    auto refuse = [](QWidget& dialog, int id, Seen& seen) {
        SetLineText(dialog, id, QStringLiteral("0"));
        // Clicked with the mouse, as a person does: the button takes the focus.
        auto* ok = FindControl<QWidget>(&dialog, IDOK);
        ok->setFocus();
        ClickButton(dialog, IDOK);
        auto* edit = FindControl<QLineEdit>(&dialog, id);
        seen.focused = edit->hasFocus() || QApplication::focusWidget() == edit;
        seen.selected = edit->selectedText();
        ClickButton(dialog, IDCANCEL);
    };
    // The sheet shows up again between the two filter dialogs because each is opened from it and
    // returns to it. In the sheet, 1048 opens the number dialog and 1049 the timestamp dialog.
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"), [](QWidget& sheet) { ClickButton(sheet, 1048); })
        .Then(QStringLiteral("141"), [&](QWidget& dialog) { refuse(dialog, 1054, number); })
        .Then(QStringLiteral("PropertySheet"), [](QWidget& sheet) { ClickButton(sheet, 1049); })
        .Then(QStringLiteral("142"), [&](QWidget& dialog) { refuse(dialog, 1055, days); })
        .Then(QStringLiteral("PropertySheet"), [](QWidget& sheet) { ClickButton(sheet, IDCANCEL); })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDCANCEL); });
    OpenDialog();
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_TRUE(number.focused);
    EXPECT_EQ(number.selected, QStringLiteral("0"));
    EXPECT_TRUE(days.focused);
    EXPECT_EQ(days.selected, QStringLiteral("0"));
}

TEST_F(VirtualFolderDialogTest, NumberZeroAndTextRefused_LeadingDigitsTaken)
{
    for (const char* name : { "a.txt", "b.txt", "c.txt" })
        env.WriteHostFile(name, std::string(name, 1) + "\r\n");
    StartSearchFrame();
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first"));
    SaveDefinitions(std::move(defs));
    bool stayedOpen = false;
    QStringList filterRows;
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"), [](QWidget& sheet) { ClickButton(sheet, 1048); })
        .Then(QStringLiteral("141"),
            [&stayedOpen](QWidget& dialog) {
                // "0" and "abc" both read as 0, which is not positive, so each gives a message and
                // leaves the dialog open. "12abc" reads as 12 and closes it.
                SetLineText(dialog, 1054, QStringLiteral("0"));
                ClickButton(dialog, IDOK);
                SetLineText(dialog, 1054, QStringLiteral("abc"));
                ClickButton(dialog, IDOK);
                stayedOpen = dialog.isVisible();
                SetLineText(dialog, 1054, QStringLiteral("12abc"));
                ClickButton(dialog, IDOK);
            })
        .Then(QStringLiteral("PropertySheet"),
            [&filterRows](QWidget& sheet) {
                QTreeWidget* list = List(sheet, 1044);
                // Joins the two columns into one string, so a single comparison covers the
                // filter's name and its condition, as in "Num of items|12 item(s)".
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    filterRows << list->topLevelItem(i)->text(0) + u'|'
                            + list->topLevelItem(i)->text(1);
                ClickButton(sheet, IDOK);
            })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    OpenDialog();
    ASSERT_EQ(boxes.Calls().size(), 2u);
    for (const MessageBoxCall& call : boxes.Calls()) {
        EXPECT_EQ(call.text, u"Please set positive number");
        // The mask keeps only the icon bits of the style, so the buttons of the box are not part
        // of this check.
        EXPECT_EQ(call.style & 0xF0, MB_ICONWARNING);
    }
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(filterRows, (QStringList { "Num of items|12 item(s)" }));
    EXPECT_TRUE(DefinitionFile().contains(QStringLiteral("<limit number=\"12\">")));
    // A limit above the number of notes removes nothing: 12 allowed, 3 present, all three listed.
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("first")), (QStringList { "a", "b", "c" }));
}

struct NumberCase
{
    const char* name;
    const char16_t* text;
    int32_t expected;
};
VELLU_PRINTABLE_ROW(NumberCase)

class LeadingNumberTest : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(LeadingNumberTest, ReadsAsThePlatformDoes)
{
    // Reading never reports an error: text without leading digits gives 0, so a dialog that needs
    // a positive number has to check the value itself.
    EXPECT_EQ(ParseLeadingNumber(GetParam().text), GetParam().expected);
}

// Leading blanks are skipped and a minus sign counts, so "  7" gives 7 and "-3" gives -3. A number
// too large for 32 bits stops at INT32_MAX instead of wrapping. The row's name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LeadingNumberTest,
    ::testing::Values(NumberCase { "Zero", u"0", 0 }, NumberCase { "Letters", u"abc", 0 },
        NumberCase { "DigitsThenLetters", u"12abc", 12 }, NumberCase { "Blanks", u"  7", 7 },
        NumberCase { "Negative", u"-3", -3 }, NumberCase { "Empty", u"", 0 },
        NumberCase { "Huge", u"99999999999", INT32_MAX }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(VirtualFolderDialogTest, TimestampDaysZeroRefused_OlderKept)
{
    StartSearchFrame();
    boxes.Answer(IDOK);
    bool olderChecked = false;
    script.Then(QStringLiteral("142"), [&olderChecked](QWidget& dialog) {
        // Button 1056 is the choice for older notes. The values go in with newer set to false, so
        // it must already be checked.
        olderChecked = FindControl<QAbstractButton>(&dialog, 1056)->isChecked();
        SetLineText(dialog, 1055, QStringLiteral("0"));
        ClickButton(dialog, IDOK);
        // The zero was refused and the dialog stayed open, so the same step can enter a second
        // value. That gives one message box, and 30 is the value returned.
        SetLineText(dialog, 1055, QStringLiteral("30"));
        ClickButton(dialog, IDOK);
    });
    TimestampFilterValues values { 10, false };
    // The values are passed by reference and updated on success, so the same object that supplied
    // the starting values holds the confirmed ones afterwards.
    ASSERT_TRUE(ShowTimestampFilterDialog(&Frame(), values));
    EXPECT_TRUE(olderChecked);
    EXPECT_EQ(values.days, 30);
    EXPECT_FALSE(values.newer);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Please set positive number");
}

TEST_F(VirtualFolderDialogTest, AddFindFilterThatDoesNotCompile_Message110AndNothingAdded)
{
    StartSearchFrame();
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first"));
    SaveDefinitions(std::move(defs));
    // Starts at a value no row count can have, so a step that never ran cannot pass for an empty
    // list.
    int rowsAfter = -1;
    boxes.Answer(IDOK);
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"), [](QWidget& sheet) { ClickButton(sheet, 1047); })
        .Then(QStringLiteral("140"),
            [](QWidget& dialog) {
                // The group is opened but not closed, so the pattern cannot compile. A single OK
                // is enough here: after the message the script goes on in the sheet, whereas the
                // number dialog stays open when it refuses its input.
                SetComboText(dialog, 1048, QStringLiteral("a(b"));
                ClickButton(dialog, IDOK);
            })
        .Then(QStringLiteral("PropertySheet"),
            [&rowsAfter](QWidget& sheet) {
                rowsAfter = List(sheet, 1044)->topLevelItemCount();
                ClickButton(sheet, IDOK);
            })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    OpenDialog();
    EXPECT_EQ(rowsAfter, 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Generate pattern failed");
    EXPECT_FALSE(DefinitionFile().contains(QStringLiteral("<grep")));
}

TEST_F(VirtualFolderDialogTest, EditFindFilterToPatternThatDoesNotCompile_RefusedAndUnchanged)
{
    env.WriteHostFile("a.txt", "a\r\nneedle\r\n");
    env.WriteHostFile("b.txt", "b\r\nplain\r\n");
    StartSearchFrame();
    std::vector<std::unique_ptr<VFStream>> filters;
    // No password manager is passed, as the notes in this test are plain text.
    filters.push_back(VFRegexFilter::Create(u"needle", false, false, false, false, nullptr));
    ASSERT_NE(filters.back(), nullptr);
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first", std::move(filters)));
    SaveDefinitions(std::move(defs));
    QString condition;
    boxes.Answer(IDOK);
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"), [](QWidget& sheet) { DoubleClick(sheet, 1044, 0); })
        .Then(QStringLiteral("140"),
            [](QWidget& dialog) {
                SetComboText(dialog, 1048, QStringLiteral("a(b"));
                ClickButton(dialog, IDOK);
            })
        .Then(QStringLiteral("PropertySheet"),
            [&condition](QWidget& sheet) {
                // The condition column shows the pattern the filter holds now, so it must still
                // read "needle" after the failed edit.
                condition = List(sheet, 1044)->topLevelItem(0)->text(1);
                ClickButton(sheet, IDOK);
            })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    OpenDialog();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Generate pattern failed");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Vellu");
    EXPECT_EQ(boxes.Calls()[0].style, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(condition, QStringLiteral("needle"));
    EXPECT_TRUE(DefinitionFile().contains(QStringLiteral("pattern=\"needle\"")));
    // Only a.txt contains "needle", so the contents show that the old pattern still does the
    // filtering, beyond being named in the file.
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("first")), QStringList { "a" });
}

TEST_F(VirtualFolderDialogTest, DeleteRowAfterQuestion_CancelDialogKeepsEverything)
{
    StartSearchFrame();
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first"));
    defs.push_back(Definition(u"second"));
    SaveDefinitions(std::move(defs));
    QStringList rows;
    // The answers are used in order. No leaves both rows after the button was clicked; Yes lets
    // the Delete key remove "first", which is still the chosen row.
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    script.Then(QStringLiteral("132"), [&rows](QWidget& dialog) {
        Focus(dialog, 1041, 0);
        ClickButton(dialog, 1046);
        EXPECT_EQ(Rows(dialog, 1041).size(), 2);
        QTest::keyClick(List(dialog, 1041), Qt::Key_Delete);
        rows = Rows(dialog, 1041);
        // The row is gone from the dialog's list, but nothing is written until OK, so Cancel
        // leaves both definitions in the file.
        ClickButton(dialog, IDCANCEL);
    });
    OpenDialog();
    EXPECT_EQ(rows, QStringList { "second" });
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Delete selected virtual folder?");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Delete virtual folder");
    QString file = DefinitionFile();
    EXPECT_TRUE(file.contains(QStringLiteral("\"first\"")));
    EXPECT_TRUE(file.contains(QStringLiteral("\"second\"")));
}

TEST_F(VirtualFolderDialogTest, UpAndDn_MoveRowsAcrossTheBoundary_ListOrderWrittenOnOk)
{
    StartSearchFrame();
    ASSERT_NO_FATAL_FAILURE(SaveTwoDefinitionsAndAGrepFolder());
    QStringList afterUp;
    QStringList afterDn;
    QStringList afterSave;
    script.Then(QStringLiteral("132"), [&](QWidget& dialog) {
        Focus(dialog, 1041, 2);
        // The grep result is the last of three rows, so it can move up but not down. After two
        // moves it is the first row and the two states are reversed.
        EXPECT_TRUE(FindControl<QWidget>(&dialog, 1043)->isEnabled());
        EXPECT_FALSE(FindControl<QWidget>(&dialog, 1044)->isEnabled());
        // The unsaved row goes above the boundary; the boundary stays at 2.
        ClickButton(dialog, 1043);
        ClickButton(dialog, 1043);
        afterUp = Rows(dialog, 1041);
        EXPECT_FALSE(FindControl<QWidget>(&dialog, 1043)->isEnabled());
        EXPECT_TRUE(FindControl<QWidget>(&dialog, 1044)->isEnabled());
        // The list keeps the focus after a move, so the keyboard stays with the row although a
        // button was clicked.
        EXPECT_EQ(dialog.focusWidget(), List(dialog, 1041));
        ClickButton(dialog, 1044);
        afterDn = Rows(dialog, 1041);
        // Marking it saved now moves it to the unchanged boundary (2).
        auto* save = FindControl<QCheckBox>(&dialog, 1042);
        // Moving a row across the boundary does not change whether it is saved, so the box is
        // still unchecked above it.
        EXPECT_FALSE(save->isChecked());
        // The row goes from index 1 to index 2, past "second", and becomes the last row of the
        // saved block. That makes all three rows saved, so all three names are in the file.
        save->click();
        afterSave = Rows(dialog, 1041);
        ClickButton(dialog, IDOK);
    });
    OpenDialog();
    EXPECT_EQ(afterUp, (QStringList { "Grep result001", "first", "second" }));
    EXPECT_EQ(afterDn, (QStringList { "first", "Grep result001", "second" }));
    EXPECT_EQ(afterSave, (QStringList { "first", "second", "Grep result001" }));
    QString file = DefinitionFile();
    int first = file.indexOf(QStringLiteral("\"first\""));
    int second = file.indexOf(QStringLiteral("\"second\""));
    int grep = file.indexOf(QStringLiteral("\"Grep result001\""));
    // A name that is missing gives index -1, which would be less than any other. With the first
    // index known to be 0 or more, the two comparisons below also prove that the other names are
    // present.
    ASSERT_GE(first, 0);
    EXPECT_LT(first, second);
    EXPECT_LT(second, grep);
    EXPECT_EQ(VirtualFolderLabels(), (QStringList { "first", "second", "Grep result001" }));
}

TEST_F(VirtualFolderDialogTest, SourceFolder_KeptWhenUntouched_ChangedOnTheSourcePage)
{
    env.WriteHostFile("a.txt", "a\r\n");
    env.WriteHostFile("work/b.txt", "b\r\n");
    StartSearchFrame();
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first"));
    defs.back().head->SetFolder(u"work\\");
    SaveDefinitions(std::move(defs));
    ASSERT_TRUE(DefinitionFile().contains(QStringLiteral("<src folder=\"work\\\"")));

    // OK on the Filter page, which the sheet opens on: the source folder stays.
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"), [](QWidget& sheet) { ClickButton(sheet, IDOK); })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    OpenDialog();
    EXPECT_TRUE(DefinitionFile().contains(QStringLiteral("<src folder=\"work\\\"")));
    // Only work/b.txt lies under the source folder, so a folder lost along the way would show up
    // as an extra "a".
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("first")), QStringList { "b" });

    QString shown;
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"),
            [&shown](QWidget& sheet) {
                // The sheet opens on the filter page, so the source page at tab 0 has to be
                // brought up before its folder field is used.
                sheet.findChild<QTabBar*>(QStringLiteral("tabs"))->setCurrentIndex(0);
                auto* folder = FindControl<QLineEdit>(&sheet, 1043);
                ASSERT_NE(folder, nullptr);
                shown = folder->text();
                folder->setText(QString());
                ClickButton(sheet, IDOK);
            })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    OpenDialog();
    // The field shows the folder with a forward slash, while the definition stores it with a
    // backslash.
    EXPECT_EQ(shown, QStringLiteral("work/"));
    EXPECT_TRUE(DefinitionFile().contains(QStringLiteral("<src folder=\"\"")));
    // With the folder cleared the walk starts at the root and also goes into subfolders, so both
    // notes are listed.
    EXPECT_EQ(VirtualFolderContents(QStringLiteral("first")), (QStringList { "a", "b" }));
}

struct SortCase
{
    const char* name;
    // Functions count from 1 and list entries from 0. A row gives the function passed in, the
    // entry that must be shown for it, the entry to choose, and the function that must come back.
    int32_t given;
    int shownIndex;
    int chosenIndex; // -1: leave the shown entry
    int32_t expected;
};
VELLU_PRINTABLE_ROW(SortCase)

class SortFilterDialogTest : public SearchUiFixture, public ::testing::WithParamInterface<SortCase>
{
};

TEST_P(SortFilterDialogTest, ShowsEntryOfFunction_ReturnsSelectedEntryPlusOne)
{
    StartSearchFrame();
    const SortCase& row = GetParam();
    // A combo box without a choice reports -1, so -2 stands out as a step that never ran.
    int shown = -2;
    QStringList texts;
    script.Then(QStringLiteral("143"), [&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sort filter"));
        auto* list = FindControl<QComboBox>(&dialog, 1058);
        EXPECT_FALSE(list->isEditable());
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        shown = list->currentIndex();
        if (row.chosenIndex >= 0)
            list->setCurrentIndex(row.chosenIndex);
        ClickButton(dialog, IDOK);
    });
    // Passed by reference: the dialog picks its entry from this value and overwrites it on OK with
    // the chosen entry plus one.
    int32_t function = row.given;
    ASSERT_TRUE(ShowSortFilterDialog(&Frame(), function));
    EXPECT_EQ(shown, row.shownIndex);
    EXPECT_EQ(function, row.expected);
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts.front(), QStringLiteral("Dictionary order"));
    EXPECT_EQ(texts.back(), QStringLiteral("Dsc order of file size"));
}

// Values outside 1 to 8, here 0 and 9, show entry 0, and confirming that gives 1. In "Changed",
// function 2 shows entry 1; choosing entry 5 returns 6.
INSTANTIATE_TEST_SUITE_P(Cases, SortFilterDialogTest,
    ::testing::Values(SortCase { "NewFilter", 0, 0, -1, 1 }, SortCase { "First", 1, 0, -1, 1 },
        SortCase { "Third", 3, 2, -1, 3 }, SortCase { "Last", 8, 7, -1, 8 },
        SortCase { "OutOfRange", 9, 0, -1, 1 }, SortCase { "Changed", 2, 1, 5, 6 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(VirtualFolderDialogTest, NumberFilterEditing_ShowsTheNumber_CancelKeepsIt)
{
    StartSearchFrame();
    QString shown;
    // The start value differs from the expected empty text, so a step that never ran would fail
    // the comparison.
    QString shownNew = QStringLiteral("unset");
    script.Then(QStringLiteral("141"), [&shown](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Number filter"));
        shown = FindControl<QLineEdit>(&dialog, 1054)->text();
        SetLineText(dialog, 1054, QStringLiteral("9"));
        ClickButton(dialog, IDCANCEL);
    });
    int32_t number = 5;
    EXPECT_FALSE(ShowNumberFilterDialog(&Frame(), number));
    EXPECT_EQ(shown, QStringLiteral("5"));
    // The field was changed to 9 before Cancel, so a 5 here shows that the text is not written
    // back unless it is confirmed.
    EXPECT_EQ(number, 5);
    script.Then(QStringLiteral("141"), [&shownNew](QWidget& dialog) {
        shownNew = FindControl<QLineEdit>(&dialog, 1054)->text();
        ClickButton(dialog, IDCANCEL);
    });
    // Zero stands for a filter without a number yet, and the dialog shows it as an empty field
    // instead of "0".
    int32_t fresh = 0;
    EXPECT_FALSE(ShowNumberFilterDialog(&Frame(), fresh));
    EXPECT_EQ(shownNew, QString());
}

TEST_F(VirtualFolderDialogTest, DeleteFilterRow_SelectsTheRowBefore_OrTheFirst)
{
    StartSearchFrame();
    std::vector<std::unique_ptr<VFStream>> filters;
    filters.push_back(std::make_unique<VFLimitFilter>(1));
    filters.push_back(std::make_unique<VFLimitFilter>(2));
    filters.push_back(std::make_unique<VFLimitFilter>(3));
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"first", std::move(filters)));
    SaveDefinitions(std::move(defs));
    QStringList left;
    script.Then(QStringLiteral("132"), [](QWidget& dialog) { DoubleClick(dialog, 1041, 0); })
        .Then(QStringLiteral("PropertySheet"),
            [&left](QWidget& sheet) {
                QTreeWidget* list = List(sheet, 1044);
                auto condition
                    = [](QTreeWidgetItem* item) { return item ? item->text(1) : QString(); };
                // The rows hold the limits 1, 2 and 3. Deleting the last one selects the row
                // before it, which shows "2 item(s)".
                Focus(sheet, 1044, 2);
                ClickButton(sheet, 1051);
                EXPECT_EQ(condition(list->currentItem()), QStringLiteral("2 item(s)"));
                EXPECT_EQ(list->selectedItems().size(), 1);
                // There is no row before the first, so the one that takes its place is selected;
                // the limit of 2 is current again, now at index 0.
                Focus(sheet, 1044, 0);
                QTest::keyClick(list, Qt::Key_Delete);
                EXPECT_EQ(condition(list->currentItem()), QStringLiteral("2 item(s)"));
                // Current and selected are separate states in a tree widget, and both must be on
                // the same row for the next action to apply to it.
                EXPECT_TRUE(list->currentItem() && list->currentItem()->isSelected());
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    left << list->topLevelItem(i)->text(1);
                ClickButton(sheet, IDOK);
            })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    OpenDialog();
    EXPECT_EQ(left, QStringList { "2 item(s)" });
    QString file = DefinitionFile();
    EXPECT_TRUE(file.contains(QStringLiteral("<limit number=\"2\">")));
    EXPECT_FALSE(file.contains(QStringLiteral("<limit number=\"1\">")));
    EXPECT_FALSE(file.contains(QStringLiteral("<limit number=\"3\">")));
}

// The filter list's edit: each stage's dialog starts from what the stage holds, and what
// the person confirms goes back into the stage; Cancel, and a stage without a dialog,
// change nothing.
TEST_F(VirtualFolderDialogTest, EditFilterStage_DialogsStartFromTheStageAndConfirmedValuesReturn)
{
    StartSearchFrame();
    // Read from a file with include-encrypted on: the dialog starts without it.
    auto grep = VFRegexFilter::Create(u"old", true, true, true, false, nullptr);
    ASSERT_NE(grep, nullptr);
    QString shownPattern;
    // Each flag starts as the opposite of what is expected, so none of the checks below can pass
    // unless the step really read the dialog.
    bool shownCase = false;
    bool shownEncrypted = true;
    bool shownFileName = false;
    script.Then(QStringLiteral("140"), [&](QWidget& dialog) {
        shownPattern = FindControl<QComboBox>(&dialog, 1048)->currentText();
        shownCase = FindControl<QCheckBox>(&dialog, 1049)->isChecked();
        shownEncrypted = FindControl<QCheckBox>(&dialog, 1050)->isChecked();
        shownFileName = FindControl<QCheckBox>(&dialog, 1051)->isChecked();
        SetComboText(dialog, 1048, QStringLiteral("new"));
        FindControl<QCheckBox>(&dialog, 1049)->setChecked(false);
        // Box 1052 reverses the match, as IsNot shows further down. Together with the cleared case
        // box this checks that changes in both directions reach the stage.
        FindControl<QCheckBox>(&dialog, 1052)->setChecked(true);
        ClickButton(dialog, IDOK);
    });
    EXPECT_TRUE(EditFilterStage(&Frame(), *grep));
    EXPECT_EQ(shownPattern, QStringLiteral("old"));
    EXPECT_TRUE(shownCase);
    EXPECT_FALSE(shownEncrypted);
    EXPECT_TRUE(shownFileName);
    EXPECT_EQ(grep->GetPattern(), u"new");
    EXPECT_FALSE(grep->IsCaseSensitive());
    // The step never touched the box for encrypted notes. It started out unchecked, and confirming
    // the dialog therefore switches the option off in the stage.
    EXPECT_FALSE(grep->IsIncludeEncrypted());
    EXPECT_TRUE(grep->IsNot());
    // The engine must hold the new pattern as well; changing only the stored text would leave the
    // filter matching "old".
    EXPECT_EQ(grep->GetEngine().CodePagePattern(), "new");

    VFLimitFilter limit(5);
    script.Then(QStringLiteral("141"), [](QWidget& dialog) {
        SetLineText(dialog, 1054, QStringLiteral("12"));
        ClickButton(dialog, IDOK);
    });
    EXPECT_TRUE(EditFilterStage(&Frame(), limit));
    EXPECT_EQ(limit.GetNumber(), 12);
    script.Then(QStringLiteral("141"), [](QWidget& dialog) {
        SetLineText(dialog, 1054, QStringLiteral("99"));
        // The field holds 99 when Cancel is clicked, so the stage must still have the 12 from the
        // edit before.
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_FALSE(EditFilterStage(&Frame(), limit));
    EXPECT_EQ(limit.GetNumber(), 12);

    VFSortFilter sort(kSortFileNameAsc);
    script.Then(QStringLiteral("143"), [](QWidget& dialog) {
        // The list index is one less than the function it stands for.
        FindControl<QComboBox>(&dialog, 1058)->setCurrentIndex(kSortCreateDateDsc - 1);
        ClickButton(dialog, IDOK);
    });
    EXPECT_TRUE(EditFilterStage(&Frame(), sort));
    EXPECT_EQ(sort.GetFunction(), kSortCreateDateDsc);

    VFDirectoryGenerator generator(u"", false);
    // A generator has no dialog of its own, so the edit returns false without opening a window and
    // without needing a scripted step.
    EXPECT_FALSE(EditFilterStage(&Frame(), generator));
    // An empty queue shows that every scripted dialog was opened, and the check after it that none
    // of the edits raised a message.
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_TRUE(boxes.Calls().empty());
}

} // namespace
