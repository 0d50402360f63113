// SPDX-License-Identifier: GPL-3.0-or-later
// Paths in the window's texts as a person reads them: Linux paths, "/" between the
// folders below the root, and the system's reason where something failed.
#include "ui/search/SearchUiFixture.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidget>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/FileFault.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "vfolder/VFManager.h"

namespace {

// Each row pairs a function that drives the window until a path shows up in a text with one that
// builds the expected text; one parameterized test runs both, compares them and looks for leftover
// backslashes. The fixture holds what the rows share: the text of the last message box and a
// scripted walk through the virtual folder dialogs. Answers, scripted steps and faults are set up
// before the command or expansion that needs them. The last test goes the other way: it types a
// path with slashes and reads the folder back from the manager.
class PathMessagesTest;

struct PathRow
{
    // Also becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores only.
    const char* name;
    // Does what makes the window show a path, and returns the text shown.
    std::function<QString(PathMessagesTest&)> shown;
    // The text with the path in its Linux form.
    std::function<QString(PathMessagesTest&)> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const PathRow& row, std::ostream* out)
{
    *out << row.name;
}

class PathMessagesTest : public SearchUiFixture, public ::testing::WithParamInterface<PathRow>
{
public:
    // Gives an empty string when no box came up, so a row fails in the comparison instead of
    // calling back() on an empty list.
    QString LastBox()
    {
        return boxes.Calls().empty() ? QString() : ToQString(boxes.Calls().back().text);
    }
    using FrameFixture::boxes;
    using FrameFixture::env;
    using FrameFixture::Frame;
    using FrameFixture::Item;
    using FrameFixture::Tree;
    using SearchUiFixture::script;
    using SearchUiFixture::StartSearchFrame;

    // The source folder of the first virtual folder as its "Filter settings" sheet shows it.
    QString SourceFolderShown()
    {
        QString shown;
        // The steps are queued before the command that opens the dialogs. The second one writes to
        // the local variable by reference, so it has to run before this function returns.
        script
            .Then(QStringLiteral("132"),
                [](QWidget& dialog) {
                    auto* list = FindControl<QTreeWidget>(&dialog, 1041);
                    QRect rect = list->visualItemRect(list->topLevelItem(0));
                    // visualItemRect() answers in viewport coordinates, so the clicks go to the
                    // viewport and not to the list itself.
                    QTest::mouseClick(
                        list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                    QTest::mouseDClick(
                        list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                })
            .Then(QStringLiteral("PropertySheet"),
                [&shown](QWidget& sheet) {
                    sheet.findChild<QTabBar*>(QStringLiteral("tabs"))->setCurrentIndex(0);
                    shown = FindControl<QLineEdit>(&sheet, 1043)->text();
                    ClickButton(sheet, IDCANCEL);
                })
            .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDCANCEL); });
        Frame().OnCommand(cmd::VirtualFolder);
        return shown;
    }
};

const PathRow kRows[] = {
    { "UnlistedFolder_FolderBelowTheRootAndTheReason",
        [](PathMessagesTest& t) {
            t.env.WriteHostFile("Work/Locked/a.txt", "a\r\n");
            t.StartSearchFrame();
            QTreeWidgetItem* locked = t.Item(QStringLiteral("Work/Locked"));
            // ASSERT_NE returns without a value and cannot be used in a function that returns a
            // QString, hence the expectation with its own return.
            EXPECT_NE(locked, nullptr);
            if (!locked)
                return QString();
            t.boxes.Answer(IDOK);
            // Armed only once the frame is up and the item is found, so the fault meets the
            // expansion and not the start. EACCES is what the expected text spells as "Permission
            // denied".
            ArmFileFault({ FileCallBit(FileCall::ReadDir), 1, true, EACCES });
            t.Tree().expandItem(locked);
            DisarmFileFault();
            return t.LastBox();
        },
        [](PathMessagesTest&) {
            return MessageText(kMsgCantOpenMemo)
                + QStringLiteral("\nWork/Locked/: Permission denied");
        } },
    { "KeptVirtualFolderFile_LinuxPath",
        [](PathMessagesTest& t) {
            std::string file = ToHostPath(VFManager::DefinitionFilePath());
            // An ofstream creates the file but not the folders above it.
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            // The stream is a temporary, closed at the end of the statement, so the file is
            // complete on disk before the frame starts. The first folder is whole; the text breaks
            // off inside the second.
            std::ofstream(file, std::ios::binary)
                << "<folders><vfolder name='kept'><src folder=''/></vfolder><vfolder "
                   "name='lost'><src";
            t.StartSearchFrame();
            t.boxes.Answer(IDOK);
            t.script.Then(
                QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
            t.Frame().OnCommand(cmd::VirtualFolder);
            return t.LastBox();
        },
        [](PathMessagesTest&) {
            return FormatMessageText(kMsgVFolderBackupKept,
                QString::fromStdString(ToHostPath(VFManager::DefinitionFilePath()) + ".bak"));
        } },
    { "VirtualFolderSource_FoldersBelowTheRootWithSlashes",
        [](PathMessagesTest& t) {
            t.env.WriteHostFile("Work/Sub/a.txt", "a\r\n");
            t.StartSearchFrame();
            // Goes in with a backslash; the sheet has to show the same folder as "Work/Sub".
            EXPECT_NE(t.Frame().VirtualFolders()->CreateGrepFolder(
                          u"Work\\Sub", u"a", false, false, false, false),
                nullptr);
            return t.SourceFolderShown();
        },
        [](PathMessagesTest&) { return QStringLiteral("Work/Sub"); } },
};

TEST_P(PathMessagesTest, ShowsTheLinuxForm)
{
    QString shown = GetParam().shown(*this);
    EXPECT_EQ(shown, GetParam().expected(*this));
    // Checked apart from the equality, so a backslash is reported even if the expected text had
    // one too.
    EXPECT_FALSE(shown.contains(u'\\')) << shown.toStdString();
    // A step left over means that a dialog the row counted on never opened.
    EXPECT_EQ(script.Pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Texts, PathMessagesTest, ::testing::ValuesIn(kRows),
    [](const auto& row) { return std::string(row.param.name); });

// What a person types there is read with either separator.
TEST_F(PathMessagesTest, VirtualFolderSource_TypedWithSlashesIsAFolderBelowTheRoot)
{
    // TEST_F runs this without a row, so GetParam() must not be called here.
    env.WriteHostFile("Home/List/a.txt", "a\r\n");
    StartSearchFrame();
    // The new folder starts with an empty source, so the value read at the end can only come from
    // the typing. Without the folder the script would have no first item to click.
    ASSERT_NE(
        Frame().VirtualFolders()->CreateGrepFolder(u"", u"a", false, false, false, false), nullptr);
    script
        .Then(QStringLiteral("132"),
            [](QWidget& dialog) {
                auto* list = FindControl<QTreeWidget>(&dialog, 1041);
                QRect rect = list->visualItemRect(list->topLevelItem(0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            })
        .Then(QStringLiteral("PropertySheet"),
            [](QWidget& sheet) {
                sheet.findChild<QTabBar*>(QStringLiteral("tabs"))->setCurrentIndex(0);
                FindControl<QLineEdit>(&sheet, 1043)->setText(QStringLiteral("Home/List"));
                ClickButton(sheet, IDOK);
            })
        .Then(QStringLiteral("132"), [](QWidget& dialog) { ClickButton(dialog, IDOK); });
    Frame().OnCommand(cmd::VirtualFolder);
    EXPECT_EQ(script.Pending(), 0u);
    VFManager& manager = *Frame().VirtualFolders();
    // An assertion, because the next line reads entry 0.
    ASSERT_EQ(manager.GetUnsavedCount(), 1u);
    // "Home/List" as typed is kept with the backslash of the program's own paths.
    EXPECT_EQ(manager.GetUnsaved(0).head->GetFolder(), u"Home\\List");
}

} // namespace
