// SPDX-License-Identifier: GPL-3.0-or-later
// Going back and forth through the notes opened, and File > Recent across starts.
#include "FrameFixture.h"

#include <QMenu>
#include <QMouseEvent>

#include <cstdio>

#include "platform/Ports.h"
#include "settings/RecentNotes.h"
#include "ui/common/CommandIds.h"
#include "ui/frame/NoteNavigation.h"

namespace {

// Steps through opened notes in a running frame and checks which one the editor ends up showing.
// Each test writes five small notes before StartFrame, opens some by clicking the tree, then moves
// with Alt+arrows, the extra mouse buttons or menu actions. Results are read back from the detail
// pane's URI, the menus and the files on disk. The back/forward history lasts for one session,
// while the recent list is stored under the device root and outlives RestartFrame.
class NoteNavigationTest : public FrameFixture
{
protected:
    void WriteFiveNotes()
    {
        // Each note holds only its own name, so the editor text "d\n" proves that d.txt was really
        // loaded.
        for (const char* name : { "a", "b", "c", "d", "e" })
            env.WriteHostFile(std::string("f/") + name + ".txt", std::string(name) + "\r\n");
    }
    void Open(const char* path) { ClickItem(Item(QString::fromLatin1(path))); }
    // The file name of the note in the editor ("" for none).
    std::string OpenNote()
    {
        const std::optional<std::u16string>& uri = Detail().GetURI();
        if (!uri)
            return {};
        std::u16string_view text = *uri;
        std::string name;
        for (char16_t c : text.substr(text.rfind(u'/') + 1))
            name += char(c);
        return name;
    }
    void RemoveNote(const std::string& relative)
    {
        // Deletes on disk, not through a window command. A failed ASSERT leaves only this helper;
        // the calling test runs on.
        ASSERT_EQ(std::remove((env.HostRoot() + "/" + relative).c_str()), 0);
    }
    // Alt+Left / Alt+Right where the keys go.
    void Back() { Key(Qt::Key_Left, Qt::AltModifier); }
    void Forward() { Key(Qt::Key_Right, Qt::AltModifier); }
    void MouseButton(Qt::MouseButton button)
    {
        QWidget* target = Tree().viewport();
        QPointF at(5, 5);
        QMouseEvent press(
            QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // A release reports the buttons still held afterwards, hence NoButton where the press
        // names its own button.
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        Pump();
    }
    QStringList RecentLabels()
    {
        QMenu* menu = Frame().Navigation().RecentMenu();
        // Emitted by hand, so the labels are those a user opening the menu would see, without a
        // popup that blocks the test.
        emit menu->aboutToShow();
        QStringList labels;
        for (QAction* action : menu->actions())
            labels << action->text();
        return labels;
    }
};

TEST_F(NoteNavigationTest, BackAndForward_OverFiveNotes_SkipTheDeletedOne)
{
    WriteFiveNotes();
    StartFrame();
    for (const char* path : { "f/a", "f/b", "f/c", "f/d", "f/e" })
        Open(path);
    ASSERT_EQ(OpenNote(), "e.txt");
    // The note on screen is e, so c is lost in mid-history: back goes e, d, b and forward goes b,
    // d, e.
    RemoveNote("f/c.txt");
    // The keys work from the tree and from the editor alike.
    const struct
    {
        bool back;
        bool fromEditor;
        const char* expected;
    } steps[] = {
        { true, false, "d.txt" },
        { true, true, "b.txt" },
        { true, false, "a.txt" },
        { true, false, "a.txt" }, // nothing before the first
        { false, true, "b.txt" },
        { false, false, "d.txt" },
        { false, false, "e.txt" },
        { false, false, "e.txt" },
    };
    for (const auto& step : steps) {
        if (step.fromEditor)
            Editor().setFocus();
        else
            Tree().setFocus();
        step.back ? Back() : Forward();
        EXPECT_EQ(OpenNote(), step.expected) << (step.back ? "back" : "forward");
        // Checks the text as well as the URI: "d.txt" must show "d\n".
        EXPECT_EQ(EditorText().toStdString(), step.expected[0] + std::string("\n"));
    }
    // A missing note is passed over without a message box.
    EXPECT_EQ(boxes.Calls().size(), 0u);
}

TEST_F(NoteNavigationTest, Back_AsksToSaveAsAnySwitch_CancelStaysOnTheNote)
{
    WriteFiveNotes();
    StartFrame();
    Open("f/a");
    TypeIntoNote("f/b", QStringLiteral("more"));
    // Queued before Back because the question comes up while the key is handled. Cancel leaves b
    // modified, so the next Back asks again.
    boxes.Answer(IDCANCEL);
    Back();
    EXPECT_EQ(OpenNote(), "b.txt");
    EXPECT_EQ(EditorText(), QStringLiteral("b\nmore"));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    boxes.Answer(IDYES);
    Back();
    EXPECT_EQ(OpenNote(), "a.txt");
    EXPECT_EQ(env.ReadHostFile("f/b.txt"), "b\r\nmore");
    // Forward comes back to the saved note; a new note then drops the way forward.
    Forward();
    EXPECT_EQ(OpenNote(), "b.txt");
    Back();
    Open("f/e");
    // At a with b ahead, opening e replaces b: the history is now a, e, and Back leads to a.
    EXPECT_FALSE(Frame().Navigation().History().CanGo(1));
    Back();
    EXPECT_EQ(OpenNote(), "a.txt");
}

TEST_F(NoteNavigationTest, MouseBackAndForwardButtons_GoTheSameWay)
{
    WriteFiveNotes();
    StartFrame();
    Open("f/a");
    Open("f/b");
    MouseButton(Qt::BackButton);
    EXPECT_EQ(OpenNote(), "a.txt");
    MouseButton(Qt::ForwardButton);
    EXPECT_EQ(OpenNote(), "b.txt");
}

TEST_F(NoteNavigationTest, RecentNotes_KeptAcrossARestart_WithoutTheGoneOnes_OpenFromTheMenu)
{
    WriteFiveNotes();
    StartFrame();
    for (const char* path : { "f/a", "f/b", "f/c", "f/b" })
        Open(path);
    // Newest first, and b opened twice is listed once: a, b, c, b becomes b, c, a.
    EXPECT_EQ(RecentLabels(), (QStringList { "&1 b", "&2 c", "&3 a" }));
    RestartFrame();
    // Deleted after the restart, so the running frame has to drop c when it lists the menu; a
    // moves up from 3 to 2.
    RemoveNote("f/c.txt");
    EXPECT_EQ(RecentLabels(), (QStringList { "&1 b", "&2 a" }));
    // The history starts empty in a new session.
    EXPECT_FALSE(Frame().Navigation().History().CanGo(-1));
    QMenu* menu = Frame().Navigation().RecentMenu();
    // Index 1 is "&2 a" in the list just refreshed by RecentLabels.
    menu->actions().at(1)->trigger();
    Pump();
    EXPECT_EQ(OpenNote(), "a.txt");
    EXPECT_EQ(RecentLabels(), (QStringList { "&1 a", "&2 b" }));
    // The stored list already has the new order, without c, while the frame is still running.
    EXPECT_EQ(LoadRecentNoteList(env.DeviceRoot()),
        (std::vector<std::u16string> { u"vellu://default/f/a.txt", u"vellu://default/f/b.txt" }));
}

TEST_F(NoteNavigationTest, FileMenu_BackAndForwardFollowTheHistory)
{
    WriteFiveNotes();
    StartFrame();
    QMenu* file = Bars().MenuBar()->findChild<QMenu*>(QStringLiteral("Menu0"));
    ASSERT_NE(file, nullptr);
    // The menu's actions are found by object name, which is the command id written as a number.
    auto item = [&](CommandId id) { return file->findChild<QAction*>(QString::number(id)); };
    ASSERT_NE(item(cmd::GoBack), nullptr);
    EXPECT_FALSE(item(cmd::GoBack)->isEnabled());
    EXPECT_FALSE(Frame().Navigation().RecentMenu()->menuAction()->isEnabled());
    Open("f/a");
    Open("f/b");
    // No aboutToShow is emitted for the File menu here, so the enabled states must follow the
    // opening of notes by themselves.
    EXPECT_TRUE(item(cmd::GoBack)->isEnabled());
    EXPECT_FALSE(item(cmd::GoForward)->isEnabled());
    item(cmd::GoBack)->trigger();
    Pump();
    EXPECT_EQ(OpenNote(), "a.txt");
    EXPECT_TRUE(item(cmd::GoForward)->isEnabled());
    EXPECT_TRUE(Frame().Navigation().RecentMenu()->menuAction()->isEnabled());
}

} // namespace
