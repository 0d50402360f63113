// SPDX-License-Identifier: GPL-3.0-or-later
// Links in the editor: shown as links, opened by Ctrl+click or Ctrl+Enter, note links
// open the note, a plain click keeps editing.
#include "FrameFixture.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include "messages/MessageIds.h"
#include "platform/Ports.h"
#include "ui/common/QtText.h"

namespace {

// Checks links in the editor by clicking and pressing keys on a note that holds one web, one mail
// and two note links. SetUp replaces the URL opener with a recorder, so web and mail addresses end
// up in m_opened, while note links show their effect in the address of the open note. A click goes
// from a piece of text to a document position, then to a viewport point, then to a mouse event.
// The punctuation after the first two links is there to prove where a link ends.
constexpr const char* kNote = "links\r\n"
                              "see https://example.org/a_(b), or mail mailto:ann@example.org.\r\n"
                              "plan: note:f/b.txt and note:../outside.txt\r\n";

class LinkOpenerTest : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        env.WriteHostFile("f/a.txt", kNote);
        env.WriteHostFile("f/b.txt", "b\r\n");
        StartFrame();
        // Returning true reports the address as opened; nothing is handed to the desktop.
        Frame().SetUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url.toString().toStdString());
            return true;
        });
        ClickItem(Item("f/a"));
        // Key presses such as Ctrl+Enter need the focus in the editor, and the click on the tree
        // item left it elsewhere.
        Editor().setFocus();
        Pump();
    }
    // The text position of the first `text` in the editor.
    int PositionOf(const QString& text, int offset = 1)
    {
        int at = int(EditorText().indexOf(text));
        EXPECT_GE(at, 0) << text.toStdString();
        return at + offset;
    }
    QPoint PointAt(int position)
    {
        // A separate cursor on the same document gives the geometry without moving the editor's
        // own caret.
        QTextCursor cursor(Editor().document());
        cursor.setPosition(position);
        // The caret rectangle lies between two characters; two pixels to the right puts the point
        // on the following one.
        return Editor().cursorRect(cursor).center() + QPoint(2, 0);
    }
    void ClickAt(int position, Qt::KeyboardModifiers modifiers)
    {
        // The click goes to the viewport, because that is where a Qt scroll area takes mouse input
        // and what cursorRect is relative to.
        QTest::mouseClick(Editor().viewport(), Qt::LeftButton, modifiers, PointAt(position));
        Pump();
    }
    std::string OpenNote()
    {
        // Each UTF-16 unit is narrowed to a char, which suits the ASCII addresses used here. With
        // no note open the result is empty.
        const std::optional<std::u16string>& uri = Detail().GetURI();
        return uri ? std::string(uri->begin(), uri->end()) : std::string();
    }
    std::vector<std::string> m_opened;
};

TEST_F(LinkOpenerTest, CtrlClick_AsksTheDesktopToOpenExactlyThatAddress)
{
    ClickAt(PositionOf(QStringLiteral("example.org/a_")), Qt::ControlModifier);
    ClickAt(PositionOf(QStringLiteral("ann@")), Qt::ControlModifier);
    // The bracket in "(b)" belongs to the address, while the comma and the full stop that follow
    // the links do not.
    EXPECT_EQ(m_opened,
        (std::vector<std::string> { "https://example.org/a_(b)", "mailto:ann@example.org" }));
    EXPECT_EQ(EditorText(), QString::fromLatin1(kNote).remove(u'\r'));
    // Neither showing nor opening a link may touch the document, or the user would be asked to
    // save an unedited note.
    EXPECT_FALSE(Editor().document()->isModified());
}

TEST_F(LinkOpenerTest, PlainClickKeepsEditing_CtrlEnterOnALinkOpensIt)
{
    int inLink = PositionOf(QStringLiteral("example.org/a_"));
    ClickAt(inLink, Qt::NoModifier);
    EXPECT_TRUE(m_opened.empty());
    // A click may put the caret on either side of the character it hits, hence the tolerance of 1.
    EXPECT_NEAR(Editor().textCursor().position(), inLink, 1);
    // The caret is still inside the link from the plain click, and that is what Ctrl+Enter goes
    // by.
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(m_opened, (std::vector<std::string> { "https://example.org/a_(b)" }));
    EXPECT_FALSE(Editor().document()->isModified());
    // Away from any link Ctrl+Enter is the editor's own key again.
    QTextCursor cursor = Editor().textCursor();
    cursor.setPosition(PositionOf(QStringLiteral("see"), 0));
    Editor().setTextCursor(cursor);
    Key(Qt::Key_Return, Qt::ControlModifier);
    // The count is still 1, so the key press outside a link opened nothing.
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(LinkOpenerTest, NoteLink_OpensTheNote_OneLeavingTheRootIsRefused)
{
    // The answer is queued before the click, since the message box comes up while the click is
    // handled.
    boxes.Answer(IDOK);
    ClickAt(PositionOf(QStringLiteral("../outside")), Qt::ControlModifier);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text,
        FromQString(FormatMessageText(kMsgCantOpenLink, QStringLiteral("note:../outside.txt"))));
    // After the refusal the first note is still open, so the second link can be clicked in the
    // same text.
    EXPECT_EQ(OpenNote(), "vellu://default/f/a.txt");
    ClickAt(PositionOf(QStringLiteral("f/b.txt")), Qt::ControlModifier);
    EXPECT_EQ(OpenNote(), "vellu://default/f/b.txt");
    EXPECT_EQ(EditorText(), QStringLiteral("b\n"));
    // Note links are handled inside the application and do not reach the URL opener.
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(LinkOpenerTest, LinksAreUnderlinedInThePalettesLinkColour)
{
    // Blocks count from 0, so this is the second line, the one with the web and mail links.
    QTextBlock line = Editor().document()->findBlockByNumber(1);
    QString text = line.text();
    int start = int(text.indexOf(QStringLiteral("https")));
    // The link look is read from the layout's extra formats and not from the text's own character
    // formats.
    const QList<QTextLayout::FormatRange> formats = line.layout()->formats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].start, start);
    EXPECT_EQ(formats[0].length, int(QStringLiteral("https://example.org/a_(b)").size()));
    EXPECT_TRUE(formats[0].format.fontUnderline());
    EXPECT_EQ(formats[0].format.foreground().color(), Editor().palette().color(QPalette::Link));
    EXPECT_EQ(
        text.mid(formats[1].start, formats[1].length), QStringLiteral("mailto:ann@example.org"));
}

} // namespace
