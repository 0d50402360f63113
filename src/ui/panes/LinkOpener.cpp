// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/LinkOpener.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include "text/NoteLinks.h"
#include "ui/common/QtText.h"
#include "ui/panes/NoteHighlighter.h"

namespace {

// Event filters on the editor and its viewport turn Ctrl+click and Ctrl+Enter into a text cursor,
// and OpenLinkAt looks for a link there and hands it to the matching port. View gives the link
// parser a QString's UTF-16 text without copying, so the string must outlive the view and stay
// unchanged.
std::u16string_view View(const QString& text)
{
    return { reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()) };
}

} // namespace

LinkOpener::LinkOpener(QPlainTextEdit& editor, Ports ports)
    : QObject(&editor)
    , m_editor(editor)
    , m_viewport(editor.viewport())
    , m_ports(std::move(ports))
    , m_highlighter(new NoteHighlighter(editor))
{
    editor.installEventFilter(this);
    editor.viewport()->installEventFilter(this);
}

// The result says whether a link was found, not whether it opened: a failure is reported through
// `failed` and still returns true, so the filter swallows the event and the editor does not act on
// it.
bool LinkOpener::OpenLinkAt(const QTextCursor& cursor)
{
    QTextBlock block = cursor.block();
    QString line = block.text();
    // The parser works within one block, so the cursor's document position is made relative:
    // position 125 in a block starting at 120 is offset 5.
    std::optional<NoteLink> link
        = NoteLinkAt(View(line), size_t(cursor.position() - block.position()));
    if (!link)
        return false;
    QString text = line.mid(qsizetype(link->start), qsizetype(link->length));
    if (link->kind == NoteLink::Kind::Note) {
        std::optional<std::u16string> uri = NoteLinkTarget(FromQString(text));
        // An unusable address, an unset port and a refusal by the port all count as not opened.
        bool opened = uri && m_ports.openNote && m_ports.openNote(*uri);
        if (!opened && m_ports.failed)
            m_ports.failed(text);
        return true;
    }
    QUrl url(text, QUrl::TolerantMode);
    bool opened = url.isValid() && m_ports.openExternal && m_ports.openExternal(url);
    if (!opened && m_ports.failed)
        m_ports.failed(text);
    return true;
}

bool LinkOpener::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Where there is no link the result is false, and the editor handles the Ctrl+click as
        // usual. Other modifiers held along with Ctrl do not matter here.
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier))
            return OpenLinkAt(m_editor.cursorForPosition(mouse->position().toPoint()));
        return false;
    }
    if (watched == &m_editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the number pad carries the keypad modifier, which is masked out; apart from
        // that Ctrl must be the only modifier.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier)
            return OpenLinkAt(m_editor.textCursor());
    }
    return false;
}
