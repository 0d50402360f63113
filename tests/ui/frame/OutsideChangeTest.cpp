// SPDX-License-Identifier: GPL-3.0-or-later
// Notes that other programs change while the window has them open: the test writes the
// files directly (as an editor or a sync tool would) or runs the real vellu-cli, and the
// window is driven as a person would.
#include "FrameFixture.h"

#include <QUndoStack>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "platform/FileFault.h"
#include "platform/Ports.h"
#include "store/NoteFileWriter.h"
#include "ui/common/CommandIds.h"

namespace {

using Names = std::vector<std::string>;

class OutsideChangeTest : public FrameFixture
{
protected:
    // Opens plan.txt and leaves the caret after "pl" on its first line.
    void OpenPlan()
    {
        env.WriteHostFile("plan.txt", "plan\r\nbuy milk\r\n");
        StartFrame();
        ClickItem(Item("plan"));
        ASSERT_EQ(EditorText(), QStringLiteral("plan\nbuy milk\n"));
        Editor().setFocus();
        QTextCursor cursor = Editor().textCursor();
        cursor.setPosition(2);
        Editor().setTextCursor(cursor);
    }

    void OpenAndModifyPlan()
    {
        OpenPlan();
        Editor().moveCursor(QTextCursor::End);
        Type(QStringLiteral("eggs"));
        ASSERT_TRUE(Detail().IsModify());
    }

    // Another program replaces the file the way editors and sync tools do: a new file
    // renamed over the old one.
    void ReplaceOutside(const std::string& name, const std::string& content)
    {
        env.WriteHostFile(name + ".outside", content);
        ASSERT_EQ(::rename((env.HostRoot() + "/" + name + ".outside").c_str(),
                      (env.HostRoot() + "/" + name).c_str()),
            0);
    }

    // Lets the file watcher report and the window react (well within a second).
    static void WaitForWatcher() { QTest::qWait(600); }

    // The user leaves the window and comes back to it.
    void LeaveAndReturn()
    {
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        Pump();
        QApplication::setActiveWindow(&Frame());
        Pump();
    }

    Names Notes() const
    {
        Names names;
        for (const std::string& name : env.ListHost())
            if (name.size() > 4
                && (name.substr(name.size() - 4) == ".txt"
                    || name.substr(name.size() - 4) == ".chi"))
                names.push_back(name);
        return names;
    }
};

TEST_F(OutsideChangeTest, Unmodified_FollowsTheDiskAsOneUndoStepKeepingTheCaret)
{
    OpenPlan();
    ReplaceOutside("plan.txt", "plan\r\nbuy milk\r\nand bread\r\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return EditorText() == QStringLiteral("plan\nbuy milk\nand bread\n"); }, 5000));
    EXPECT_EQ(Editor().textCursor().position(), 2);
    EXPECT_FALSE(Detail().IsModify());
    EXPECT_TRUE(boxes.Calls().empty());
    // The old text is not thrown away.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("plan\nbuy milk\n"));
    // Rewritten in place, as a simple editor does.
    env.WriteHostFile("plan.txt", "plan\r\nin place\r\n");
    WaitForWatcher();
    EXPECT_EQ(EditorText(), QStringLiteral("plan\nbuy milk\n")) << "modified by the undo";
}

TEST_F(OutsideChangeTest, OwnSave_TriggersNoReloadAndNoQuestion)
{
    OpenAndModifyPlan();
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\nbuy milk\r\neggs");
    Type(QStringLiteral(" and ham"));
    WaitForWatcher();
    LeaveAndReturn();
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(EditorText(), QStringLiteral("plan\nbuy milk\neggs and ham"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\nbuy milk\r\neggs and ham");
}

struct AnswerRow
{
    const char* name;
    int answer;
    const char* planAfter; // plan.txt after the save
    Names notesAfter;
    const char* editorAfter;
};

const AnswerRow kAnswerRows[] = {
    { "KeepBoth", IDKEEPBOTH, "plan\r\noutside edit\r\n", { "plan(1).txt", "plan.txt" },
        "plan\nbuy milk\neggs" },
    { "Overwrite", IDOVERWRITE, "plan\r\nbuy milk\r\neggs", { "plan.txt" },
        "plan\nbuy milk\neggs" },
    { "Reload", IDRELOAD, "plan\r\noutside edit\r\n", { "plan.txt" }, "plan\noutside edit\n" },
    { "Cancel", IDCANCEL, "plan\r\noutside edit\r\n", { "plan.txt" }, "plan\nbuy milk\neggs" },
};

class OutsideChangeAnswerTest : public OutsideChangeTest,
                                public ::testing::WithParamInterface<AnswerRow>
{
};

// A modified note whose file changed outside is never written over silently: the save
// asks, and does what the answer says.
TEST_P(OutsideChangeAnswerTest, SaveOfModifiedNote_AsksAndFollowsTheAnswer)
{
    const AnswerRow& row = GetParam();
    OpenAndModifyPlan();
    ReplaceOutside("plan.txt", "plan\r\noutside edit\r\n");
    WaitForWatcher(); // nothing is asked in the middle of typing
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(EditorText(), QStringLiteral("plan\nbuy milk\neggs"));

    boxes.Answer(row.answer);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_NE(boxes.Calls()[0].text.find(u"\u201Cplan.txt\u201D was changed on disk"),
        std::u16string::npos);
    EXPECT_EQ(boxes.Calls()[0].style, uint32_t(MB_KEEPOVERWRITERELOAD | MB_ICONWARNING));
    EXPECT_EQ(env.ReadHostFile("plan.txt"), row.planAfter);
    EXPECT_EQ(Notes(), row.notesAfter);
    EXPECT_EQ(EditorText(), QString::fromUtf8(row.editorAfter));
    if (row.answer == IDKEEPBOTH) {
        EXPECT_EQ(env.ReadHostFile("plan(1).txt"), "plan\r\nbuy milk\r\neggs");
        EXPECT_NE(Item("plan(1)"), nullptr);
    }
    if (row.answer == IDRELOAD) {
        EXPECT_FALSE(Detail().IsModify());
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(EditorText(), QStringLiteral("plan\nbuy milk\neggs"));
    }
    // Once settled, the next save asks nothing.
    if (row.answer != IDCANCEL) {
        Type(QStringLiteral("!"));
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(boxes.Calls().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, OutsideChangeAnswerTest, ::testing::ValuesIn(kAnswerRows),
    [](const ::testing::TestParamInfo<AnswerRow>& row) { return std::string(row.param.name); });

TEST_F(OutsideChangeTest, Modified_AskedWhenTheWindowGetsTheFocusBack)
{
    OpenAndModifyPlan();
    ReplaceOutside("plan.txt", "plan\r\noutside edit\r\n");
    WaitForWatcher();
    EXPECT_TRUE(boxes.Calls().empty());
    boxes.Answer(IDKEEPBOTH);
    LeaveAndReturn();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\noutside edit\r\n");
    EXPECT_EQ(env.ReadHostFile("plan(1).txt"), "plan\r\nbuy milk\r\neggs");
    EXPECT_FALSE(Detail().IsModify());
    // Coming back again without another change asks nothing.
    LeaveAndReturn();
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(OutsideChangeTest, Modified_CancelledFocusQuestionIsNotRepeatedUntilTheSave)
{
    OpenAndModifyPlan();
    env.WriteHostFile("plan.txt", "plan\r\noutside edit\r\n");
    WaitForWatcher();
    boxes.Answer(IDCANCEL);
    LeaveAndReturn();
    LeaveAndReturn();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    boxes.Answer(IDOVERWRITE);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\nbuy milk\r\neggs");
}

TEST_F(OutsideChangeTest, VanishedNote_OffersKeepBothOnly)
{
    OpenAndModifyPlan();
    ASSERT_EQ(::unlink((env.HostRoot() + "/plan.txt").c_str()), 0);
    WaitForWatcher();
    EXPECT_EQ(EditorText(), QStringLiteral("plan\nbuy milk\neggs"));
    boxes.Answer(IDKEEPBOTH);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].style, uint32_t(MB_KEEPBOTHCANCEL | MB_ICONWARNING));
    EXPECT_NE(boxes.Calls()[0].text.find(u"was deleted or renamed on disk"), std::u16string::npos);
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\nbuy milk\r\neggs");
}

TEST_F(OutsideChangeTest, UnmodifiedVanishedNote_StaysOnScreenAndSavesNothing)
{
    OpenPlan();
    ASSERT_EQ(::unlink((env.HostRoot() + "/plan.txt").c_str()), 0);
    WaitForWatcher();
    EXPECT_EQ(EditorText(), QStringLiteral("plan\nbuy milk\n"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(Notes().empty());
}

// Exit (and logout) cannot wait for an answer: the window's text is kept beside the
// outside version without a question.
TEST_F(OutsideChangeTest, ExitWithModifiedNoteChangedOutside_KeepsBothSilently)
{
    OpenAndModifyPlan();
    ReplaceOutside("plan.txt", "plan\r\noutside edit\r\n");
    WaitForWatcher();
    boxes.Answer(IDYES); // "Memo has been modified. Save changes?"
    ASSERT_TRUE(CloseWindow());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Memo has been modified. Save changes?");
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\noutside edit\r\n");
    EXPECT_EQ(env.ReadHostFile("plan(1).txt"), "plan\r\nbuy milk\r\neggs");
}

// The session ends (logout): no question can be answered, nothing typed is lost.
TEST_F(OutsideChangeTest, SessionEnd_SavesWithoutAnyQuestion)
{
    OpenAndModifyPlan();
    ASSERT_TRUE(Frame().OnSessionEnd());
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\nbuy milk\r\neggs");
    Type(QStringLiteral(" and ham"));
    ReplaceOutside("plan.txt", "plan\r\noutside edit\r\n");
    ASSERT_TRUE(Frame().OnSessionEnd());
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\noutside edit\r\n");
    EXPECT_EQ(env.ReadHostFile("plan(1).txt"), "plan\r\nbuy milk\r\neggs and ham");
    EXPECT_TRUE(boxes.Calls().empty());
}

// A second real process: vellu-cli encrypts the note the window shows.
int RunCliEncrypt(const std::string& root, const std::string& note, const std::string& password)
{
    int pw[2];
    if (::pipe(pw) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pw[0], 3);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(VELLU_CLI_PATH, VELLU_CLI_PATH, "--root", root.c_str(), "--password-fd", "3",
            "encrypt", note.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pw[0]);
    std::string line = password + "\n";
    (void)!::write(pw[1], line.data(), line.size());
    ::close(pw[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(OutsideChangeTest, EncryptedByCliWhileOpen_PlainTextNeverComesBack)
{
    OpenPlan();
    ASSERT_EQ(RunCliEncrypt(env.HostRoot(), "plan.txt", "pw"), 0);
    // No password is held by the window: the pane lets the plain text go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return EditorText().isEmpty(); }, 5000));
    EXPECT_FALSE(Detail().GetURI().has_value());
    CloseWindow();
    EXPECT_EQ(Notes(), Names { "plan.chi" });
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(OutsideChangeTest, EncryptedByCliWhileModified_SaveAsksAndNeverOverwritesSilently)
{
    OpenAndModifyPlan();
    ASSERT_EQ(RunCliEncrypt(env.HostRoot(), "plan.txt", "pw"), 0);
    WaitForWatcher();
    boxes.Answer(IDCANCEL);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_NE(boxes.Calls()[0].text.find(u"it is now \u201Cplan.chi\u201D"), std::u16string::npos);
    EXPECT_EQ(Notes(), Names { "plan.chi" });
    // Reload shows the encrypted twin, after the password.
    prompt.Answer(u"pw");
    boxes.Answer(IDRELOAD);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), QStringLiteral("plan\nbuy milk\n"));
    EXPECT_EQ(Detail().GetURI().value_or(u""), u"vellu://default/plan.chi");
    EXPECT_EQ(Notes(), Names { "plan.chi" });
}

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The part of a message text before its first "%s": what a box about it starts with.
std::u16string TextStart(unsigned message)
{
    std::u16string_view text = MessageManager::Instance().GetView(message);
    return std::u16string(text.substr(0, text.find(u"%s")));
}

TEST_F(OutsideChangeTest, ReplacedBetweenTheCheckAndTheRename_KeptAsANoteAndSaid)
{
    OpenAndModifyPlan();
    // Another program's rename lands after the window looked at the file, as the store is
    // about to put the save in place.
    StoreFaultHook previous = SetStoreFaultHook([&, done = false](StoreStep step) mutable {
        if (step == StoreStep::Place && !done) {
            done = true;
            ReplaceOutside("plan.txt", "plan\r\nfrom the other program\r\n");
        }
        return true;
    });
    boxes.Answer(IDOK);
    Key(Qt::Key_S, Qt::ControlModifier);
    SetStoreFaultHook(previous);
    EXPECT_FALSE(Detail().IsModify());
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\nbuy milk\r\neggs");
    EXPECT_EQ(env.ReadHostFile("plan(1).txt"), "plan\r\nfrom the other program\r\n");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const std::u16string& said = boxes.Calls()[0].text;
    EXPECT_EQ(said.rfind(TextStart(kMsgOutsideVersionKept), 0), 0u) << Utf8(said);
    EXPECT_NE(said.find(Wide(env.HostRoot() + "/plan(1).txt")), std::u16string::npos);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Item("plan(1)") != nullptr; }, 5000));
}

TEST_F(OutsideChangeTest, SaveUnderNewNameWhoseOldFileCannotGo_SaysSoAndKeepsBoth)
{
    OpenPlan();
    QTextCursor headline = Editor().textCursor();
    headline.setPosition(0);
    headline.setPosition(4, QTextCursor::KeepAnchor);
    Editor().setTextCursor(headline);
    Type(QStringLiteral("groceries"));
    boxes.Answer(IDOK);
    ArmFileFault({ FileCallBit(FileCall::Unlink), 1, true, EACCES });
    Key(Qt::Key_S, Qt::ControlModifier);
    DisarmFileFault();
    EXPECT_FALSE(Detail().IsModify());
    EXPECT_EQ(env.ReadHostFile("groceries.txt"), "groceries\r\nbuy milk\r\n");
    EXPECT_EQ(env.ReadHostFile("plan.txt"), "plan\r\nbuy milk\r\n");
    EXPECT_EQ(Detail().GetURI().value_or(u""), u"vellu://default/groceries.txt");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const std::u16string& said = boxes.Calls()[0].text;
    EXPECT_EQ(said.rfind(TextStart(kMsgOldFileNotDeleted), 0), 0u);
    EXPECT_NE(said.find(Wide(env.HostRoot() + "/plan.txt")), std::u16string::npos);
    EXPECT_NE(said.find(u"Permission denied"), std::u16string::npos);
}

} // namespace
