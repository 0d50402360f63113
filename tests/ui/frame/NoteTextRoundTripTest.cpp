// SPDX-License-Identifier: GPL-3.0-or-later
// A note's text goes into the editor and comes back out unchanged: what an unedited note
// would save is its file's text, and an edit saves exactly the edit, whatever the line
// ends (CR LF, bare LF, a mix, a lone CR) and for a large note taken in under the busy
// cursor.
#include "FrameFixture.h"

#include <QApplication>
#include <QTextDocument>

#include <algorithm>

#include "support/PrintRow.h"
#include "ui/common/CommandIds.h"

namespace {

struct LineEndRow
{
    const char* name;
    std::string file;
    std::string unedited; // what the editor gives back for a save
};
VELLU_PRINTABLE_ROW(LineEndRow)

class NoteTextRoundTripTest : public FrameFixture, public ::testing::WithParamInterface<LineEndRow>
{
protected:
    std::string EditorNoteText()
    {
        SecureWString text = Detail().GetMemo();
        return QString::fromUtf16(text.View().data(), qsizetype(text.View().size())).toStdString();
    }
};

TEST_P(NoteTextRoundTripTest, UneditedGivesTheFileBack_EditSavesOnlyTheEdit)
{
    env.WriteHostFile("n.txt", GetParam().file);
    StartFrame();
    ClickItem(Item("n"));
    EXPECT_EQ(EditorNoteText(), GetParam().unedited);
    EXPECT_FALSE(Detail().IsModify());
    Editor().setFocus();
    Editor().moveCursor(QTextCursor::End);
    Type(QStringLiteral("x"));
    Frame().OnCommand(cmd::Save);
    Pump();
    EXPECT_EQ(env.ReadHostFile("n.txt"), GetParam().unedited + "x");
}

const LineEndRow kLineEndRows[] = {
    { "CrLf", "n\r\nline\r\n\r\nlast\r\n", "n\r\nline\r\n\r\nlast\r\n" },
    { "BareLf", "n\nline\n\nlast", "n\nline\n\nlast" },
    // A note with any CR LF keeps CR LF: its bare LF breaks become CR LF.
    { "Mixed", "n\r\nline\nlast\r\n", "n\r\nline\r\nlast\r\n" },
    // A lone CR is a line break in the editor and comes back as the note's line end.
    { "LoneCr", "n\r\nline\rlast", "n\r\nline\r\nlast" },
    // CR CR LF is one break (the CR LF goes first, the CR before it joins it).
    { "CrBeforeCrLf", "n\r\r\nlast", "n\r\nlast" },
    { "EmptyLinesAtEnd", "n\r\n\r\n\r\n", "n\r\n\r\n\r\n" },
};

INSTANTIATE_TEST_SUITE_P(LineEnds, NoteTextRoundTripTest, ::testing::ValuesIn(kLineEndRows),
    [](const ::testing::TestParamInfo<LineEndRow>& row) { return std::string(row.param.name); });

class LargeNoteTest : public FrameFixture
{
};

// Large enough for the busy cursor: the text is exact and the cursor is back afterwards.
TEST_F(LargeNoteTest, LargeNote_OpensWhole_AndTheBusyCursorEnds)
{
    std::string file = "large\r\n";
    for (int i = 0; file.size() < (3u << 20); ++i)
        file += "line " + std::to_string(i) + (i % 7 == 0 ? "\r\n\r\n" : "\r\n");
    file += "end";
    env.WriteHostFile("large.txt", file);
    StartFrame();
    // The document tells of its new text while it takes it in.
    Qt::CursorShape during = Qt::ArrowCursor;
    QMetaObject::Connection watch = QObject::connect(
        Detail().ActiveEditor()->document(), &QTextDocument::contentsChange, [&during] {
            if (const QCursor* cursor = QApplication::overrideCursor())
                during = cursor->shape();
        });
    ClickItem(Item("large"));
    QObject::disconnect(watch);
    EXPECT_EQ(during, Qt::BusyCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    SecureWString text = Detail().GetMemo();
    EXPECT_EQ(
        QString::fromUtf16(text.View().data(), qsizetype(text.View().size())).toStdString(), file);
    EXPECT_EQ(Detail().ActiveEditor()->document()->blockCount(),
        int(std::count(file.begin(), file.end(), '\n')) + 1);
}

} // namespace
