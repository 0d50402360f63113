// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/MemoEditor.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QTextBlock>

#include "messages/MessageIds.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoDetailsView.h"

MemoEditor::MemoEditor(MemoDetailsView& view, int id, bool wrap, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_view(view)
{
    setObjectName(QString::number(id));
    setWindowTitle(QStringLiteral("MemoDetails"));
    // Both editors sit in the same place; a screen reader tells which one has the note.
    setAccessibleName(MessageText(wrap ? kMsgEditorWrapName : kMsgEditorNoWrapName));
    setAccessibleDescription(
        MessageText(wrap ? kMsgEditorWrapDescription : kMsgEditorNoWrapDescription));
    setFrameShape(QFrame::StyledPanel);
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void MemoEditor::keyPressEvent(QKeyEvent* event)
{
    // Without the keypad flag, Ctrl with the keypad's plus key is treated like Ctrl with the main
    // one.
    Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (m_view.IsReadOnly()) {
        // The replacement goes straight to the base class, so it does not pass through this filter
        // again.
        auto page = [this](Qt::Key key) {
            QKeyEvent replacement(QEvent::KeyPress, key, Qt::NoModifier);
            QPlainTextEdit::keyPressEvent(&replacement);
        };
        // These keys come before the text test below because Space and Backspace carry text and
        // would be swallowed there. Modifiers are not looked at: Ctrl+Left pages up too.
        switch (event->key()) {
        case Qt::Key_Delete:
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Left:
        case Qt::Key_Henkan:
            page(Qt::Key_PageUp);
            return;
        case Qt::Key_Space:
        case Qt::Key_Right:
            page(Qt::Key_PageDown);
            return;
        default:
            break;
        }
        // An event with text would type something or is a control combination such as Ctrl+C,
        // which is why copying is looked for inside this branch. Everything else with text ends
        // here.
        if (!event->text().isEmpty()) {
            m_view.NotifyUserInput();
            // Only copying gets through to a read-only note.
            if (event->matches(QKeySequence::Copy))
                m_view.Copy();
            return;
        }
        // Navigation keys; shortcuts that would change the text stay blocked.
        if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)
            || event->matches(QKeySequence::Redo) || event->matches(QKeySequence::DeleteEndOfWord)
            || event->matches(QKeySequence::DeleteStartOfWord)
            || event->matches(QKeySequence::DeleteEndOfLine))
            return;
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Both characters of each pair are accepted, with or without Shift, because keyboard layouts
    // differ in which of the two needs it.
    if (modifiers == Qt::ControlModifier
        || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (event->key() == Qt::Key_Equal || event->key() == Qt::Key_Plus) {
            m_view.InsertDate(true);
            return;
        }
        if (event->key() == Qt::Key_Semicolon || event->key() == Qt::Key_Colon) {
            m_view.InsertDate(false);
            return;
        }
    }
    if (!event->text().isEmpty()) {
        m_view.NotifyUserInput();
        // Ctrl+B arrives as the control character U+0002 and is dropped, after it has been
        // reported as input.
        if (event->text() == QString(QChar(2)))
            return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoEditor::inputMethodEvent(QInputMethodEvent* event)
{
    // Reported even when the note is read-only and the composed text is refused.
    m_view.NotifyUserInput();
    if (m_view.IsReadOnly()) {
        event->ignore();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void MemoEditor::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    m_view.OnGetFocus();
}

void MemoEditor::mousePressEvent(QMouseEvent* event)
{
    m_view.NotifyUserInput();
    QPlainTextEdit::mousePressEvent(event);
}

void MemoEditor::contextMenuEvent(QContextMenuEvent* event)
{
    // The usual editing entries, going through the view so that read-only mode holds.
    QMenu menu(this);
    if (m_extendMenu)
        m_extendMenu(menu, event->pos());
    bool writable = !m_view.IsReadOnly();
    bool selection = textCursor().hasSelection();
    menu.addAction(MessageText(kMsgEditorUndo), this, [this] { m_view.Undo(); })
        ->setEnabled(document()->isUndoAvailable());
    menu.addSeparator();
    menu.addAction(MessageText(kMsgMenuCut).section(u'\t', 0, 0), this, [this] { m_view.Cut(); })
        ->setEnabled(writable && selection);
    menu.addAction(MessageText(kMsgMenuCopy).section(u'\t', 0, 0), this, [this] { m_view.Copy(); })
        ->setEnabled(selection);
    menu.addAction(
            MessageText(kMsgMenuPaste).section(u'\t', 0, 0), this, [this] { m_view.Paste(); })
        ->setEnabled(writable && canPaste());
    menu.addSeparator();
    menu.addAction(
        MessageText(kMsgMenuSelectAll).section(u'\t', 0, 0), this, [this] { m_view.SelectAll(); });
    AddMissingMnemonics(menu);
    menu.exec(event->globalPos());
}

void MemoEditor::paintEvent(QPaintEvent* event)
{
    if (m_underlay) {
        // The lines in the region, placed as QPlainTextEdit::paintEvent places them; a
        // line the underlay measured is drawn from the same shaping.
        QPainter painter(viewport());
        QRect region = event->rect();
        QPointF offset = contentOffset();
        for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
            QRectF bounds = blockBoundingRect(block).translated(offset);
            if (bounds.top() > region.bottom())
                break;
            if (block.isVisible() && bounds.bottom() >= region.top())
                m_underlay(painter, block, offset);
            offset.ry() += bounds.height();
        }
    }
    QPlainTextEdit::paintEvent(event);
}

namespace {

// The text is copied out in one read: on X11 the data belongs to another program, which may
// quit at any moment, and an empty clipboard may come back as no data at all.
QString TextOf(const QMimeData* source)
{
    return source ? source->text() : QString();
}

} // namespace

// False means that nothing was inserted, and Paste then reports no change. The read-only test
// belongs here because insertFromMimeData arrives without passing through Paste.
bool MemoEditor::InsertPasted(const QString& text)
{
    if (m_view.IsReadOnly() || text.isEmpty())
        return false;
    insertPlainText(text);
    ensureCursorVisible();
    return true;
}

bool MemoEditor::PasteClipboard()
{
    return InsertPasted(TextOf(QGuiApplication::clipboard()->mimeData()));
}

// Qt asks this for drags and, through canPaste(), for the menu's Paste entry.
bool MemoEditor::canInsertFromMimeData(const QMimeData* source) const
{
    return !m_view.IsReadOnly() && source && source->hasText();
}

void MemoEditor::insertFromMimeData(const QMimeData* source)
{
    // Qt's own paste (Shift+Insert, a drop) ends here: plain text only, inserted by us, so
    // the data is never read again after it was checked.
    InsertPasted(TextOf(source));
}
