// SPDX-License-Identifier: GPL-3.0-or-later
// Bookmarks through the main window: the menu, the edit dialog 134 and restarts.
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

#include <gtest/gtest.h>

#include "messages/MessageIds.h"
#include "ModalDriver.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "SettingsFrameFixture.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/panes/MemoSelectView.h"

namespace {

// Checks bookmarks from adding them to using them: their command ids, the bookmark menu, the edit
// dialog, and the list that survives a restart. Most tests call AddThree, change the list in a
// lambda passed to Edit, and then compare Ids, the menu texts and MenuIds, which must agree on
// order. Ids are positions counted from 41000, so they change when the list changes. Answers to
// message boxes have to be queued before the step that raises them.
class BookmarkDialogTest : public SettingsFrameFixture
{
protected:
    void SetUp() override
    {
        SettingsFrameFixture::SetUp();
        // The content is the first four letters of the name and a line end, so alpha.txt holds
        // "alph".
        for (const char* name : { "alpha.txt", "beta.txt", "gamma.txt" })
            env.WriteHostFile(name, std::string(name, 4) + "\r\n");
        StartWithSettings();
    }

    // The command bookmarks the selected note, so each note is selected first. The order of adding
    // gives alpha 41000, beta 41001 and gamma 41002.
    void AddThree()
    {
        for (const char16_t* uri : { u"vellu://default/alpha.txt", u"vellu://default/beta.txt",
                 u"vellu://default/gamma.txt" }) {
            SelectUri(uri);
            Frame().OnCommand(cmd::AddBookmark);
        }
    }

    std::vector<uint16_t> Ids()
    {
        std::vector<uint16_t> ids;
        for (const BookmarkEntry& entry : Bookmarks().Entries())
            ids.push_back(entry.id);
        return ids;
    }

    // Runs "&Edit bookmark" with `step` inside dialog 134.
    void Edit(const std::function<void(QWidget*, QTreeWidget*)>& step)
    {
        // Registered before the command, which opens the dialog and runs `step` inside it.
        OnNextModal([step](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit bookmark"));
            step(dialog, FindControl<QTreeWidget>(dialog, 1039));
        });
        Frame().OnCommand(cmd::EditBookmark);
        PumpEvents();
    }

    // The command ids the menu items of the bookmarks issue, in menu order.
    QStringList MenuIds()
    {
        QStringList ids;
        // Items above the first separator are not bookmarks and are skipped. The flag stays set
        // from then on, so further separators would not end the collection.
        bool afterSeparator = false;
        for (QAction* action : Frame().Bars().BookmarkMenu()->actions()) {
            if (action->isSeparator())
                afterSeparator = true;
            else if (afterSeparator)
                ids << action->objectName();
        }
        return ids;
    }

    // Triggers the bookmark menu item with command `id`.
    void TriggerMenuItem(int id)
    {
        QAction* action = Frame().Bars().BookmarkMenu()->findChild<QAction*>(QString::number(id));
        // findChild sees only actions the menu owns as a QObject parent. An action can be shown in
        // a menu without being its child, so the menu's action list is searched as well.
        if (!action) {
            for (QAction* candidate : Frame().Bars().BookmarkMenu()->actions())
                if (candidate->objectName() == QString::number(id))
                    action = candidate;
        }
        // Returns before the trigger, which would otherwise go through a null pointer.
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
        PumpEvents();
    }

    static QStringList Column(QTreeWidget* list, int column)
    {
        QStringList texts;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            texts << list->topLevelItem(row)->text(column);
        return texts;
    }

    static void Select(QTreeWidget* list, std::initializer_list<int> rows)
    {
        // Cleared first so that exactly the given rows are selected, whatever the dialog or an
        // earlier step had selected.
        list->clearSelection();
        for (int row : rows)
            list->topLevelItem(row)->setSelected(true);
    }
};

TEST_F(BookmarkDialogTest, ThreeBookmarks_GetConsecutiveIdsAndMenuItems)
{
    AddThree();
    EXPECT_EQ(Ids(), (std::vector<uint16_t> { 41000, 41001, 41002 }));
    EXPECT_EQ(BookmarkMenuTexts(), (QStringList { "alpha", "beta", "gamma" }));
    EXPECT_EQ(MenuIds(), (QStringList { "41000", "41001", "41002" }));
}

// With alpha gone, beta moves from 41001 to 41000 and gamma from 41002 to 41001, which leaves
// 41002 without a bookmark.
TEST_F(BookmarkDialogTest, DeletingTheFirstInTheDialog_RenumbersTheRest)
{
    AddThree();
    boxes.Answer(IDYES);
    Edit([](QWidget* dialog, QTreeWidget* list) {
        EXPECT_EQ(Column(list, 0), (QStringList { "alpha", "beta", "gamma" }));
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Name"));
        EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Path"));
        Select(list, { 0 });
        ClickControl(dialog, 1042);
        // The row leaves the dialog's list at once; the checks after Edit show that OK carried
        // this over to the bookmarks and the menu.
        EXPECT_EQ(Column(list, 0), (QStringList { "beta", "gamma" }));
        ClickControl(dialog, IDOK);
    });
    // Has to hold before the call at index 0 is read.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Deleting selected bookmarks. Are you sure?");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Delete bookmarks");
    EXPECT_EQ(boxes.Calls()[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(Ids(), (std::vector<uint16_t> { 41000, 41001 }));
    EXPECT_EQ(BookmarkMenuTexts(), (QStringList { "beta", "gamma" }));
    EXPECT_EQ(MenuIds(), (QStringList { "41000", "41001" }));
    EXPECT_EQ(*Bookmarks().UriOf(41000), u"vellu://default/beta.txt");
    EXPECT_FALSE(Bookmarks().UriOf(41002).has_value());
    // The first menu item now leads to the former second bookmark.
    SelectUri(u"vellu://default/alpha.txt");
    // Alpha was selected just before, so arriving at beta can only come from this menu item.
    TriggerMenuItem(41000);
    std::u16string uri;
    ASSERT_TRUE(Frame().TreeView().GetURI(nullptr, uri));
    EXPECT_EQ(uri, u"vellu://default/beta.txt");
}

// Deleting beta affects only the dialog's own list. Cancel drops that change, so all three
// bookmarks keep their ids and menu items.
TEST_F(BookmarkDialogTest, CancelAfterChanges_KeepsAllAndRenumbers)
{
    AddThree();
    boxes.Answer(IDYES);
    Edit([](QWidget* dialog, QTreeWidget* list) {
        Select(list, { 1 });
        ClickControl(dialog, 1042);
        ClickControl(dialog, IDCANCEL);
    });
    EXPECT_EQ(Ids(), (std::vector<uint16_t> { 41000, 41001, 41002 }));
    EXPECT_EQ(BookmarkMenuTexts(), (QStringList { "alpha", "beta", "gamma" }));
    EXPECT_EQ(MenuIds(), (QStringList { "41000", "41001", "41002" }));
}

// Gamma starts in row 2. Down leaves it there, the first Up takes it to row 1, the second to row
// 0, and the third changes nothing.
TEST_F(BookmarkDialogTest, UpAndDown_MoveTheBookmarkWithTheSelection)
{
    AddThree();
    Edit([](QWidget* dialog, QTreeWidget* list) {
        Select(list, { 2 });
        ClickControl(dialog, 1041); // DN on the last row
        EXPECT_EQ(Column(list, 0), (QStringList { "alpha", "beta", "gamma" }));
        ClickControl(dialog, 1040);
        EXPECT_EQ(Column(list, 0), (QStringList { "alpha", "gamma", "beta" }));
        // The path has to move along with the name, otherwise a label would lead to another note.
        EXPECT_EQ(Column(list, 1)[1], QStringLiteral("vellu://default/gamma.txt"));
        // The selection follows the moved row, which is what lets the next Up click move gamma
        // again without selecting it anew.
        EXPECT_TRUE(list->topLevelItem(1)->isSelected());
        EXPECT_FALSE(list->topLevelItem(2)->isSelected());
        EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
        ClickControl(dialog, 1040);
        ClickControl(dialog, 1040); // UP on the first row
        EXPECT_EQ(Column(list, 0), (QStringList { "gamma", "alpha", "beta" }));
        ClickControl(dialog, IDOK);
    });
    EXPECT_EQ(BookmarkMenuTexts(), (QStringList { "gamma", "alpha", "beta" }));
    EXPECT_EQ(*Bookmarks().UriOf(41000), u"vellu://default/gamma.txt");
}

// The answers are used in the order queued: the first Delete gets No and keeps three rows, the
// second gets Yes and leaves beta.
TEST_F(BookmarkDialogTest, DeleteTwoSelectedRows_YesRemovesBothNoRemovesNone)
{
    AddThree();
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    Edit([](QWidget* dialog, QTreeWidget* list) {
        // The rows are not neighbours, so removing one shifts the other. They are not selected
        // again for the second click, so the selection has to survive the No.
        Select(list, { 0, 2 });
        ClickControl(dialog, 1042);
        EXPECT_EQ(list->topLevelItemCount(), 3);
        ClickControl(dialog, 1042);
        EXPECT_EQ(Column(list, 0), QStringList { "beta" });
        ClickControl(dialog, IDOK);
    });
    EXPECT_EQ(BookmarkMenuTexts(), QStringList { "beta" });
}

TEST_F(BookmarkDialogTest, WithoutASelection_UpDownAndDeleteChangeNothing)
{
    AddThree();
    Edit([](QWidget* dialog, QTreeWidget* list) {
        list->clearSelection();
        // Up, Down and Delete in turn, each with nothing to act on.
        for (int id : { 1040, 1041, 1042 })
            ClickControl(dialog, id);
        EXPECT_EQ(Column(list, 0), (QStringList { "alpha", "beta", "gamma" }));
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Path"));
        EXPECT_EQ(Column(list, 1)[0], QStringLiteral("vellu://default/alpha.txt"));
        ClickControl(dialog, IDOK);
    });
    // No question without rows to delete.
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(BookmarkMenuTexts(), (QStringList { "alpha", "beta", "gamma" }));
}

// Escape has the same effect as Cancel, even after a deletion that was confirmed with Yes.
TEST_F(BookmarkDialogTest, Escape_KeepsTheListAsItWas)
{
    AddThree();
    boxes.Answer(IDYES);
    Edit([](QWidget* dialog, QTreeWidget* list) {
        Select(list, { 0 });
        ClickControl(dialog, 1042);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(BookmarkMenuTexts(), (QStringList { "alpha", "beta", "gamma" }));
    EXPECT_EQ(MenuIds(), (QStringList { "41000", "41001", "41002" }));
}

TEST_F(BookmarkDialogTest, BookmarkCommand_SelectsAndOpensTheNote)
{
    AddThree();
    // Starts away from beta so that the command below has to move the selection.
    SelectUri(u"vellu://default/alpha.txt");
    Frame().OnCommand(41001);
    PumpEvents();
    std::u16string uri;
    ASSERT_TRUE(Frame().TreeView().GetURI(nullptr, uri));
    EXPECT_EQ(uri, u"vellu://default/beta.txt");
    // Just below the first id and the next id are not bookmarks: nothing moves.
    for (uint16_t id : { uint16_t(40999), uint16_t(41003) }) {
        EXPECT_FALSE(Bookmarks().UriOf(id).has_value()) << id;
        Frame().OnCommand(id);
        PumpEvents();
        ASSERT_TRUE(Frame().TreeView().GetURI(nullptr, uri));
        EXPECT_EQ(uri, u"vellu://default/beta.txt") << id;
    }
}

// Gamma is added before alpha, so the check after the restart tells the stored order from an
// alphabetical one.
TEST_F(BookmarkDialogTest, Bookmarks_SurviveARestartInOrder)
{
    SelectUri(u"vellu://default/gamma.txt");
    Frame().OnCommand(cmd::AddBookmark);
    SelectUri(u"vellu://default/alpha.txt");
    Frame().OnCommand(cmd::AddBookmark);
    CloseFrame();
    ASSERT_TRUE(Start());
    EXPECT_EQ(BookmarkMenuTexts(), (QStringList { "gamma", "alpha" }));
    EXPECT_EQ(Ids(), (std::vector<uint16_t> { 41000, 41001 }));
}

TEST_F(BookmarkDialogTest, BookmarkToAMissingNote_SurvivesARestart)
{
    SelectUri(u"vellu://default/beta.txt");
    Frame().OnCommand(cmd::AddBookmark);
    SelectUri(u"vellu://default/gamma.txt");
    Frame().OnCommand(cmd::AddBookmark);
    CloseFrame();
    // The list is written while no frame is running, so the next Start reads it. No note
    // "gone.txt" exists, yet its bookmark still gets the label "gone".
    ASSERT_TRUE(SaveBookmarkList({ u"vellu://default/gone.txt", u"vellu://default/beta.txt" }));
    ASSERT_TRUE(Start());
    EXPECT_EQ(BookmarkMenuTexts(), (QStringList { "gone", "beta" }));
    CloseFrame();
    // Read after the second close: a whole run with the missing note has neither dropped its entry
    // nor changed the order.
    std::optional<std::vector<std::u16string>> stored = LoadBookmarkList();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored,
        (std::vector<std::u16string> { u"vellu://default/gone.txt", u"vellu://default/beta.txt" }));
}

// A bookmark whose note or folder was deleted says so (with the path it looked for) and
// moves nothing; one whose note is there says nothing.
TEST_F(BookmarkDialogTest, BookmarkToADeletedNoteOrFolder_SaysItIsGone)
{
    // The note exists when the frame starts and is deleted later, so its bookmark goes stale
    // during the run.
    env.WriteHostFile("work/plan.txt", "plan\r\n");
    CloseFrame();
    // The trailing slash marks the second entry as a folder. The message expected for it names the
    // host path without that slash.
    ASSERT_TRUE(SaveBookmarkList({ u"vellu://default/work/plan.txt", u"vellu://default/work/",
        u"vellu://default/beta.txt" }));
    ASSERT_TRUE(Start());
    std::filesystem::remove_all(env.HostRoot() + "/work");
    SelectUri(u"vellu://default/alpha.txt");
    // Two answers for three commands: the deleted note and the deleted folder each raise a box,
    // while beta opens without one.
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    for (uint16_t id : { uint16_t(41000), uint16_t(41001), uint16_t(41002) }) {
        Frame().OnCommand(id);
        PumpEvents();
    }
    // Guards the reads at index 0 and 1 below, and also proves that beta raised no box.
    ASSERT_EQ(boxes.Calls().size(), 2u);
    for (auto [call, path] : { std::pair { 0, "/work/plan.txt" }, std::pair { 1, "/work" } }) {
        std::u16string expected = FromQString(
            FormatMessageText(kMsgBookmarkGone, QString::fromStdString(env.HostRoot() + path)));
        EXPECT_EQ(boxes.Calls()[size_t(call)].text, expected);
    }
    std::u16string uri;
    // Beta's command ran last, so the tree has to stand on beta.
    ASSERT_TRUE(Frame().TreeView().GetURI(nullptr, uri));
    EXPECT_EQ(uri, u"vellu://default/beta.txt");
}

} // namespace
