// SPDX-License-Identifier: GPL-3.0-or-later
// The file and folder chooser over real folders below the test's temporary root.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "messages/MessageManager.h"
#include "ModalDriver.h"
#include "platform/Ports.h"
#include "support/TestEnvironment.h"
#include "ui/common/QtText.h"
#include "ui/settings/FolderChooser.h"

namespace {

// Runs the chooser's modal dialog over real folders and checks its tree, its OK button and the
// path it returns. A test creates its folders, queues a handler with OnNextModal and then calls
// Run, which returns the id of the button the handler clicked; after IDOK, ChosenPath holds the
// result. Folders are created by host paths with slashes, while the chooser works with device
// paths below env.DeviceRoot(). A collapsed folder holds one "DUMMY" child and gets its real
// children on expansion, so items must be expanded before their labels mean anything.
class FolderChooserTest : public ::testing::Test
{
protected:
    // The message manager is one instance for the whole process, so every test begins by resetting
    // it.
    void SetUp() override { MessageManager::Instance().ResetForTests(); }

    // Creates a script with mode 0755, because the chooser lists a file by the right to execute
    // it. A failed assertion leaves only this helper; the calling test goes on with the failure
    // recorded.
    void MakeProgram(const std::string& relToRoot)
    {
        env.WriteHostFile(relToRoot, "#!/bin/sh\n");
        ASSERT_EQ(chmod((env.HostRoot() + "/" + relToRoot).c_str(), 0755), 0);
    }

    static QTreeWidget* Tree(QWidget* dialog) { return FindControl<QTreeWidget>(dialog, 1004); }

    // Reads direct children only. For a collapsed folder the result is the placeholder "DUMMY",
    // not an empty list.
    static QStringList Labels(QTreeWidgetItem* item)
    {
        QStringList labels;
        for (int i = 0; i < item->childCount(); ++i)
            labels << item->child(i)->text(0);
        return labels;
    }

    // Compares the whole label with its case and looks one level down. The result is nullptr when
    // nothing matches.
    static QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& label)
    {
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == label)
                return item->child(i);
        return nullptr;
    }

    // Expands the folders of a device path from "\" and returns its item.
    static QTreeWidgetItem* Open(QWidget* dialog, std::u16string_view devicePath)
    {
        QTreeWidgetItem* item = Tree(dialog)->topLevelItem(0);
        // The children are filled in by the expansion, so it has to come before the search for the
        // first part.
        item->setExpanded(true);
        // "\box\first" gives "box" and "first"; skipping empty parts drops the piece before the
        // leading backslash. The last folder is expanded as well, so callers can read its labels
        // at once.
        for (const QString& part : ToQString(devicePath).split(u'\\', Qt::SkipEmptyParts)) {
            item = Child(item, part);
            // A missing folder ends the walk with nullptr, which the tests assert on before they
            // use the item.
            if (!item)
                return nullptr;
            item->setExpanded(true);
        }
        return item;
    }

    static void Choose(QWidget* dialog, QTreeWidgetItem* item)
    {
        QTreeWidget* tree = Tree(dialog);
        // The click goes to viewport coordinates, so the item has to be scrolled into view first
        // or the click would miss it.
        tree->scrollToItem(item);
        QTest::mouseClick(
            tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
    }

    static bool OkEnabled(QWidget* dialog)
    {
        return FindControl<QPushButton>(dialog, IDOK)->isEnabled();
    }

    TestEnvironment env;
    FolderChooser chooser;
};

TEST_F(FolderChooserTest, Start_ShowsTheRootWithAPlaceholderAndOkDisabled)
{
    OnNextModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose folder"));
        QTreeWidget* tree = Tree(dialog);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("/"));
        // The root starts collapsed when Run gets no start path, so it shows the placeholder
        // instead of real folders.
        EXPECT_EQ(Labels(tree->topLevelItem(0)), QStringList { "DUMMY" });
        EXPECT_FALSE(OkEnabled(dialog));
        ClickControl(dialog, IDCANCEL);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose folder", nullptr), IDCANCEL);
}

TEST_F(FolderChooserTest, ReExpansion_ListsAFolderCreatedMeanwhile)
{
    env.MakeHostDir("box/first");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* box = Open(dialog, env.DeviceRoot() + u"\\box");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Labels(box), QStringList { "first" });
        EXPECT_EQ(Labels(Child(box, QStringLiteral("first"))), QStringList { "DUMMY" });
        // Collapsing throws the children away and puts the placeholder back. That is what makes
        // the next expansion read the disk again and find "second".
        box->setExpanded(false);
        EXPECT_EQ(Labels(box), QStringList { "DUMMY" });
        env.MakeHostDir("box/second");
        box->setExpanded(true);
        EXPECT_EQ(Labels(box), (QStringList { "first", "second" }));
        ClickControl(dialog, IDCANCEL);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose folder", nullptr), IDCANCEL);
}

TEST_F(FolderChooserTest, ProgramPattern_ListsFoldersFirstThenProgramsIgnoringCase)
{
    env.MakeHostDir("apps/b");
    MakeProgram("apps/c.exe");
    MakeProgram("apps/A.exe");
    env.WriteHostFile("apps/notes.txt", "not a program");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* apps = Open(dialog, env.DeviceRoot() + u"\\apps");
        ASSERT_NE(apps, nullptr);
        // A plain sort by name would put "A.exe" before "b", so this order shows that folders form
        // a group of their own. The text file has no execute permission and is left out.
        EXPECT_EQ(Labels(apps), (QStringList { "b", "A.exe", "c.exe" }));
        ClickControl(dialog, IDCANCEL);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose application", u"*.exe"), IDCANCEL);
}

TEST_F(FolderChooserTest, ProgramPattern_ListsWhatTheUserMayExecuteWhateverItsName)
{
    MakeProgram("bin/editor");
    // The name fits the pattern but the file has no execute permission, while "editor" has the
    // permission and no suffix. Only "editor" is listed, so the permission decides here and not
    // the name.
    env.WriteHostFile("bin/data.exe", "not executable");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* bin = Open(dialog, env.DeviceRoot() + u"\\bin");
        ASSERT_NE(bin, nullptr);
        EXPECT_EQ(Labels(bin), QStringList { "editor" });
        ClickControl(dialog, IDCANCEL);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose application", u"*.exe"), IDCANCEL);
}

TEST_F(FolderChooserTest, Collapse_WithTheSelectionInsideMovesItToTheFolder)
{
    env.MakeHostDir("outer/inner");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* outer = Open(dialog, env.DeviceRoot() + u"\\outer");
        ASSERT_NE(outer, nullptr);
        Choose(dialog, Child(outer, QStringLiteral("inner")));
        // The selected child is removed by the collapse. The selection must pass to the folder, or
        // OK would have nothing to return.
        outer->setExpanded(false);
        EXPECT_EQ(Labels(outer), QStringList { "DUMMY" });
        EXPECT_TRUE(outer->isSelected());
        ClickControl(dialog, IDOK);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose folder", nullptr), IDOK);
    EXPECT_EQ(chooser.ChosenPath(), env.DeviceRoot() + u"\\outer\\");
}

TEST_F(FolderChooserTest, WithoutPattern_NoFilesAreListed)
{
    env.MakeHostDir("apps/b");
    MakeProgram("apps/A.exe");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* apps = Open(dialog, env.DeviceRoot() + u"\\apps");
        ASSERT_NE(apps, nullptr);
        // "A.exe" is executable and would be listed with a pattern; with a null pattern the tree
        // holds folders only.
        EXPECT_EQ(Labels(apps), QStringList { "b" });
        ClickControl(dialog, IDCANCEL);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose folder", nullptr), IDCANCEL);
}

TEST_F(FolderChooserTest, ProgramPattern_OkOnlyOnAFileAndThePathHasNoTrailingBackslash)
{
    MakeProgram("Windows/app.exe");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* windows = Open(dialog, env.DeviceRoot() + u"\\Windows");
        ASSERT_NE(windows, nullptr);
        // With a pattern the result has to be a file, so a selected folder leaves OK disabled.
        Choose(dialog, windows);
        EXPECT_FALSE(OkEnabled(dialog));
        Choose(dialog, Child(windows, QStringLiteral("app.exe")));
        EXPECT_TRUE(OkEnabled(dialog));
        ClickControl(dialog, IDOK);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose application", u"*.exe"), IDOK);
    EXPECT_EQ(chooser.ChosenPath(), env.DeviceRoot() + u"\\Windows\\app.exe");
}

TEST_F(FolderChooserTest, WithoutPattern_AChosenFolderEndsWithABackslash)
{
    env.MakeHostDir("Windows");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* windows = Open(dialog, env.DeviceRoot() + u"\\Windows");
        ASSERT_NE(windows, nullptr);
        Choose(dialog, windows);
        EXPECT_TRUE(OkEnabled(dialog));
        ClickControl(dialog, IDOK);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose folder", nullptr), IDOK);
    EXPECT_EQ(chooser.ChosenPath(), env.DeviceRoot() + u"\\Windows\\");
}

TEST_F(FolderChooserTest, Root_IsChosenAsOneBackslash)
{
    OnNextModal([&](QWidget* dialog) {
        // The root's path is already a backslash, so the one that ends a folder path must not be
        // added a second time.
        Choose(dialog, Tree(dialog)->topLevelItem(0));
        ClickControl(dialog, IDOK);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose folder", nullptr), IDOK);
    EXPECT_EQ(chooser.ChosenPath(), u"\\");
}

TEST_F(FolderChooserTest, StartPath_OpensTheTreeDownToItAndSelectsIt)
{
    // "c" lies below the start path, so the test also shows that the tree stops at "b" and does
    // not go on to the deepest folder.
    env.MakeHostDir("a/b/c");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* current = Tree(dialog)->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0), QStringLiteral("b"));
        EXPECT_TRUE(current->isSelected());
        // An item can be current inside a collapsed parent, so the expansion is checked
        // separately.
        EXPECT_TRUE(current->parent()->isExpanded());
        EXPECT_TRUE(OkEnabled(dialog));
        ClickControl(dialog, IDOK);
    });
    EXPECT_EQ(chooser.Run(nullptr, u"Choose folder", nullptr, env.DeviceRoot() + u"\\a\\b"), IDOK);
    EXPECT_EQ(chooser.ChosenPath(), env.DeviceRoot() + u"\\a\\b\\");
}

TEST_F(FolderChooserTest, StartPathPartlyGone_SelectsTheDeepestFolderThatExists)
{
    env.MakeHostDir("a");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* current = Tree(dialog)->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0), QStringLiteral("a"));
        ClickControl(dialog, IDCANCEL);
    });
    // Only "a" of "a/gone/x" exists, so the walk ends there. The tail of this path uses forward
    // slashes, which the chooser has to accept like backslashes.
    EXPECT_EQ(
        chooser.Run(nullptr, u"Choose folder", nullptr, env.DeviceRoot() + u"/a/gone/x"), IDCANCEL);
}

TEST_F(FolderChooserTest, DotFolders_AreHiddenUntilAskedFor)
{
    env.MakeHostDir("box/.cache");
    env.MakeHostDir("box/.git");
    env.MakeHostDir("box/notes");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* box = Tree(dialog)->currentItem();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Labels(box), QStringList { "notes" });
        auto* showHidden = FindControl<QCheckBox>(dialog, FolderChooser::kShowHiddenId);
        ASSERT_NE(showHidden, nullptr);
        EXPECT_FALSE(showHidden->isChecked());
        showHidden->click();
        // Switching hidden folders on or off can rebuild the tree, so the item is fetched again
        // instead of using the old pointer. The current item must still be "box" afterwards.
        box = Tree(dialog)->currentItem();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(0), QStringLiteral("box"));
        EXPECT_EQ(Labels(box), (QStringList { ".cache", ".git", "notes" }));
        showHidden->click();
        EXPECT_EQ(Labels(Tree(dialog)->currentItem()), QStringList { "notes" });
        ClickControl(dialog, IDCANCEL);
    });
    (void)chooser.Run(nullptr, u"Choose folder", nullptr, env.DeviceRoot() + u"\\box");
}

TEST_F(FolderChooserTest, StartPathThroughADotFolder_ShowsThatOneOnly)
{
    env.MakeHostDir(".config/notes");
    env.MakeHostDir(".other");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* notes = Tree(dialog)->currentItem();
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->text(0), QStringLiteral("notes"));
        // The parent of "notes" is ".config", and the parent of that is the test's root folder.
        // ".other" lies there too but is not on the start path, so it stays hidden.
        EXPECT_EQ(Labels(notes->parent()->parent()), QStringList { ".config" });
        ClickControl(dialog, IDCANCEL);
    });
    (void)chooser.Run(nullptr, u"Choose folder", nullptr, env.DeviceRoot() + u"\\.config\\notes");
}

TEST_F(FolderChooserTest, ProgramPatternWithAStartFile_SelectsTheFile)
{
    // The program has no suffix, so it must be found as a start path without matching "*.exe" by
    // name.
    MakeProgram("bin/tool");
    OnNextModal([&](QWidget* dialog) {
        QTreeWidgetItem* current = Tree(dialog)->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0), QStringLiteral("tool"));
        // The start file counts as a full choice, so OK works without a click in the tree.
        EXPECT_TRUE(OkEnabled(dialog));
        ClickControl(dialog, IDOK);
    });
    EXPECT_EQ(
        chooser.Run(nullptr, u"Choose program", u"*.exe", env.DeviceRoot() + u"\\bin\\tool"), IDOK);
    EXPECT_EQ(chooser.ChosenPath(), env.DeviceRoot() + u"\\bin\\tool");
}

TEST_F(FolderChooserTest, Dialog_CanBeResized)
{
    OnNextModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QDialog*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isSizeGripEnabled());
        QSize before = Tree(dialog)->size();
        // The tree must grow by the same 300 and 200 pixels as the dialog, which means that the
        // other controls take none of the new space.
        dialog->resize(dialog->width() + 300, dialog->height() + 200);
        // The new layout is applied by events, so they have to run before the tree's size is read
        // again.
        QApplication::processEvents();
        EXPECT_EQ(Tree(dialog)->width(), before.width() + 300);
        EXPECT_EQ(Tree(dialog)->height(), before.height() + 200);
        ClickControl(dialog, IDCANCEL);
    });
    (void)chooser.Run(nullptr, u"Choose folder", nullptr);
}

TEST_F(FolderChooserTest, Images_AreFourPictures)
{
    std::array<QIcon, 4> images = FolderChooser::MakeImages();
    for (const QIcon& image : images)
        EXPECT_FALSE(image.pixmap(16).isNull());
    // The pixmaps are turned into images because QImage compares by content. Only the first two
    // pictures are required to differ.
    EXPECT_NE(images[0].pixmap(16).toImage(), images[1].pixmap(16).toImage());
}

} // namespace
