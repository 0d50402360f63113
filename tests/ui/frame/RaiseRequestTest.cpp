// SPDX-License-Identifier: GPL-3.0-or-later
// Another start of the program (`vellu --new-note`) asks the running window for a new note.
#include "FrameFixture.h"

#include <QDialog>

#include "ui/common/CommandIds.h"

namespace {

class RaiseRequestTest : public FrameFixture
{
};

TEST_F(RaiseRequestTest, NewNote_OpensAnEmptyNoteReadyToType)
{
    env.WriteHostFile("plan.txt", "plan\r\n");
    StartFrame();
    ClickItem(Item(QStringLiteral("plan")));
    Pump();
    Frame().OnRaiseRequest(true);
    Pump();
    EXPECT_TRUE(EditorText().isEmpty());
    Type(QStringLiteral("Typed at once"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(env.ReadHostFile("Typed at once.txt"), "Typed at once");
}

TEST_F(RaiseRequestTest, WhileADialogIsOpen_NoSecondQuestionOnTopOfIt)
{
    env.WriteHostFile("plan.txt", "plan\r\n");
    StartFrame();
    TypeIntoNote("plan", QStringLiteral("changed "));
    // A second request arrives while the first one's question is still open (a real
    // modal window, as the message box is).
    QDialog question(&Frame());
    question.setModal(true);
    question.show();
    Pump();
    Frame().OnRaiseRequest(true);
    Pump();
    EXPECT_TRUE(boxes.Calls().empty()) << "a question asked on top of the open one";
    EXPECT_TRUE(Detail().IsModify());
    question.close();
    Pump();
}

} // namespace
