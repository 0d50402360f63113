// SPDX-License-Identifier: GPL-3.0-or-later
// Paste into a note through every way in: only the clipboard's text goes in, and a
// clipboard without text (empty, another kind of data, an owner that is gone) changes nothing.
#include <QClipboard>
#include <QMimeData>

#include "FrameFixture.h"

#include "ui/common/CommandIds.h"

namespace {

// Data whose owner quit after offering text: the format is listed, the read brings nothing.
class VanishedOwnerData : public QMimeData
{
public:
    // QMimeData answers hasText() from this list, so the data claims to hold text.
    QStringList formats() const override { return { QStringLiteral("text/plain") }; }

protected:
    // An invalid variant makes text() come back empty, although the format was offered.
    QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
};

// Empty has no data at all, while EmptyText sets a text of no characters. VanishedOwner offers
// text it cannot deliver, so checking the formats alone would not catch it.
enum class Clipboard { Text, Empty, Image, EmptyText, VanishedOwner };
// The menu command and the two key combinations enter by different paths, and a guard placed in
// one of them would miss the others.
enum class Route { Command, CtrlV, ShiftInsert };

struct PasteRow
{
    const char* name;
    Clipboard clipboard;
    Route route;
};

// Runs each row through two tests, one on a new note and one on a read-only note. Fill prepares
// the clipboard and Paste then takes one route in.
class MemoPasteTest : public FrameFixture, public ::testing::WithParamInterface<PasteRow>
{
protected:
    static void Fill(Clipboard kind)
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The clipboard takes ownership in setMimeData, so a branch that does not hand this object
        // over has to delete it.
        auto* data = new QMimeData;
        switch (kind) {
        case Clipboard::Text:
            data->setText(QStringLiteral("pasted"));
            break;
        case Clipboard::Empty:
            delete data;
            // Clearing replaces setMimeData here; going on to the end of the function would pass
            // on the object just deleted.
            clipboard->clear();
            return;
        case Clipboard::Image:
            data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
            break;
        case Clipboard::EmptyText:
            data->setText(QString());
            break;
        case Clipboard::VanishedOwner:
            delete data;
            // The prepared object cannot be reused, since the behaviour sits in the overrides of
            // the derived class.
            data = new VanishedOwnerData;
            break;
        }
        clipboard->setMimeData(data);
    }

    void Paste(Route route)
    {
        switch (route) {
        case Route::Command:
            // Calls the command handler directly, so no key event and no accelerator lookup is
            // involved.
            Frame().OnCommand(cmd::Paste);
            break;
        case Route::CtrlV:
            Key(Qt::Key_V, Qt::ControlModifier);
            break;
        case Route::ShiftInsert:
            Key(Qt::Key_Insert, Qt::ShiftModifier);
            break;
        }
        // Gives a paste that finishes through the event loop time to show up before the text is
        // checked.
        Pump();
    }
};

TEST_P(MemoPasteTest, IntoANewNote_InsertsOnlyText)
{
    env.MakeHostDir("x");
    StartFrame();
    ClickItem(Item("x"));
    Frame().OnCommand(cmd::NewMemo);
    Pump();
    ASSERT_EQ(Frame().ActivePane(), 2);
    // The typed letter leaves the caret after it, so a paste gives "apasted"; it also makes lost
    // text visible in the rows where nothing may go in.
    Type(QStringLiteral("a"));
    Fill(GetParam().clipboard);

    Paste(GetParam().route);

    // Of the five clipboard kinds only real text may change the note; the others must leave the
    // "a" alone.
    bool text = GetParam().clipboard == Clipboard::Text;
    EXPECT_EQ(EditorText(), text ? QStringLiteral("apasted") : QStringLiteral("a"));
}

TEST_P(MemoPasteTest, IntoAReadOnlyNote_ChangesNothing)
{
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    ClickItem(Item("a"));
    Editor().setFocus();
    Pump();
    // The state is set by hand on an ordinary file, so the test depends on the note's flag and not
    // on a file attribute.
    Detail().SetReadOnly(true);
    Fill(GetParam().clipboard);

    Paste(GetParam().route);

    EXPECT_EQ(EditorText(), QStringLiteral("a\n"));
    // Text is refused here too, so the row's clipboard makes no difference, and the modify flag
    // must stay clear as well.
    EXPECT_FALSE(Detail().IsModify());
}

// Text and an empty clipboard go through all three routes. The other kinds take one or two, so 11
// of the 15 combinations are run.
constexpr PasteRow kPasteRows[] = {
    { "TextByCommand", Clipboard::Text, Route::Command },
    { "TextByCtrlV", Clipboard::Text, Route::CtrlV },
    { "TextByShiftInsert", Clipboard::Text, Route::ShiftInsert },
    { "EmptyByCommand", Clipboard::Empty, Route::Command },
    { "EmptyByCtrlV", Clipboard::Empty, Route::CtrlV },
    { "EmptyByShiftInsert", Clipboard::Empty, Route::ShiftInsert },
    { "ImageByCommand", Clipboard::Image, Route::Command },
    { "ImageByShiftInsert", Clipboard::Image, Route::ShiftInsert },
    { "EmptyTextByCtrlV", Clipboard::EmptyText, Route::CtrlV },
    { "VanishedOwnerByCommand", Clipboard::VanishedOwner, Route::Command },
    { "VanishedOwnerByShiftInsert", Clipboard::VanishedOwner, Route::ShiftInsert },
};

// The row name ends the test name, so a failure shows both the clipboard and the route.
INSTANTIATE_TEST_SUITE_P(Clipboards, MemoPasteTest, ::testing::ValuesIn(kPasteRows),
    [](const ::testing::TestParamInfo<PasteRow>& row) { return std::string(row.param.name); });

// A fixture of its own, because the parameterised one would repeat the test for each paste row.
class MemoPasteOfferTest : public FrameFixture
{
};

// The editor's context menu enables its paste entry from canPaste().
TEST_F(MemoPasteOfferTest, EditorPaste_IsOfferedOnlyForTextInAWritableNote)
{
    env.MakeHostDir("x");
    StartFrame();
    ClickItem(Item("x"));
    Frame().OnCommand(cmd::NewMemo);
    Pump();
    QGuiApplication::clipboard()->clear();
    // The note is new and writable, so the empty clipboard alone is the reason for the refusal.
    EXPECT_FALSE(Editor().canPaste());
    auto* image = new QMimeData;
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(Editor().canPaste());
    // Text replaces the image on the clipboard, and the answer must change without the note being
    // touched.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    EXPECT_TRUE(Editor().canPaste());
    // The clipboard still holds the text, so the read-only state alone turns the answer back to
    // false.
    Detail().SetReadOnly(true);
    EXPECT_FALSE(Editor().canPaste());
}

} // namespace
