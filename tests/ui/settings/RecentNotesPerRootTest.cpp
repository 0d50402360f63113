// SPDX-License-Identifier: GPL-3.0-or-later
// File > Recent keeps one list for each root folder: switching the root in the options
// shows that root's list, and each list is kept across a restart.
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "ModalDriver.h"
#include "settings/Property.h"
#include "settings/RecentNotes.h"
#include "SettingsFrameFixture.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/frame/NoteNavigation.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"
#include "ui/panes/MemoSelectView.h"

namespace {

// Drives the real frame through opening notes, changing the root in the options sheet and reading
// the Recent menu. Open and SwitchRoot both pump events before they return, so a following
// RecentLabels sees the settled state. Their ASSERTs end only the helper, not the test that called
// it.
class RecentNotesPerRootTest : public SettingsFrameFixture
{
protected:
    void SetUp() override
    {
        SettingsFrameFixture::SetUp();
        // The same name below both roots: a list must never name the other root's note.
        env.WriteHostFile("first/a.txt", "first a\r\n");
        env.WriteHostFile("first/b.txt", "first b\r\n");
        env.WriteHostFile("second/a.txt", "second a\r\n");
        env.WriteHostFile("second/c.txt", "second c\r\n");
    }
    std::u16string Root(const char16_t* name) { return env.DeviceRoot() + u"\\" + name; }
    void Open(std::u16string_view name)
    {
        ASSERT_NE(Frame().TreeView().ShowItemByURI(
                      u"vellu://default/" + std::u16string(name) + u".txt", true, true),
            nullptr);
        PumpEvents();
    }
    void SwitchRoot(const std::u16string& root)
    {
        OnNextModal([&](QWidget* sheet) {
            TypeInto(SheetPage(sheet, 106), 1002, ToQString(root));
            ClickControl(sheet, IDOK);
        });
        Frame().OnCommand(cmd::Options);
        PumpEvents();
        // A step still pending means the options sheet never opened, and the step would then run
        // in some later dialog.
        ASSERT_FALSE(ModalStepPending());
    }
    QStringList RecentLabels()
    {
        QMenu* menu = Frame().Navigation().RecentMenu();
        // Sends the signal that opening the menu would send, so the labels are read as a user
        // would see them.
        emit menu->aboutToShow();
        QStringList labels;
        for (QAction* action : menu->actions())
            labels << action->text();
        return labels;
    }
};

TEST_F(RecentNotesPerRootTest, EachRootShowsItsOwnList_AcrossARootSwitchAndARestart)
{
    StartWithSettings([&](Property& settings) { settings.rootFolder = Root(u"first"); });
    Open(u"a");
    Open(u"b");
    // The newest note comes first: b was opened after a, so it gets number 1.
    EXPECT_EQ(RecentLabels(), (QStringList { "&1 b", "&2 a" }));

    SwitchRoot(Root(u"second"));
    EXPECT_EQ(RecentLabels(), QStringList {});
    EXPECT_FALSE(Frame().Navigation().RecentMenu()->menuAction()->isEnabled());
    // Going back would open the other root's "a.txt" under this root's name.
    EXPECT_FALSE(Frame().Navigation().History().CanGo(-1));
    Open(u"c");
    EXPECT_EQ(RecentLabels(), QStringList { "&1 c" });

    SwitchRoot(Root(u"first"));
    EXPECT_EQ(RecentLabels(), (QStringList { "&1 b", "&2 a" }));
    // Index 1 is a, and opening it moves it to the front, turning b, a into a, b.
    Frame().Navigation().RecentMenu()->actions().at(1)->trigger();
    PumpEvents();
    ASSERT_NE(Frame().DetailView().ActiveEditor(), nullptr);
    // The text shows which root was used, as the other a.txt holds "second a".
    EXPECT_EQ(Frame().DetailView().ActiveEditor()->toPlainText(), QStringLiteral("first a\n"));
    EXPECT_EQ(RecentLabels(), (QStringList { "&1 a", "&2 b" }));

    CloseFrame();
    ASSERT_TRUE(Start());
    EXPECT_EQ(RecentLabels(), (QStringList { "&1 a", "&2 b" }));
    // Read straight from the settings, because the restarted frame is on the first root and its
    // menu cannot show this list.
    EXPECT_EQ(LoadRecentNoteList(Root(u"second")),
        std::vector<std::u16string> { u"vellu://default/c.txt" });
}

} // namespace
