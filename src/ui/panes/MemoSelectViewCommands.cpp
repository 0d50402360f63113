// SPDX-License-Identifier: GPL-3.0-or-later
// The tree's keys and mouse gestures, its label editing and the mark for paste; the
// commands and the context menu they lead to are TreeCommands'.
#include "ui/panes/MemoSelectView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectViewCallback.h"
#include "ui/panes/TreeCommands.h"
#include "ui/panes/TreeDragDrop.h"
#include "ui/panes/TreeViewItem.h"
#include "ui/panes/VetoSelectionModel.h"

// Filters keys and mouse events for the pane's own gestures before the base view sees them. What
// is left goes to the base view with m_cause set to Keyboard or Mouse just for that call, so a
// selection change made there can be told from one made by program. Commands, hot keys and menu
// requests are handed on to m_commands. An Alt+press only arms m_altPressed, and the release that
// follows asks for the menu. A label edit cut short by a selection change is queued for
// FinishLabelEdit, which calls OnEndLabelEdit and writes the label if the rename is accepted.
void MemoSelectView::Mark(QTreeWidgetItem* item, bool cut)
{
    if (m_marked) {
        TreeViewItem* previous = m_marked;
        // Cleared before the icon is redrawn, so MarkedItem() no longer names the old item while
        // UpdateIcon runs.
        m_marked = nullptr;
        UpdateIcon(previous->ViewItem(), icon::Unmarked);
    }
    TreeViewItem* object = ObjectOf(item);
    // Without an object the call ends as a plain unmark. m_cut keeps its old value then, so it
    // means something only while MarkedItem() is not null.
    if (!object)
        return;
    m_marked = object;
    m_cut = cut;
    UpdateIcon(item, icon::Marked);
}

bool MemoSelectView::TransferItem(TreeViewItem* object, bool move)
{
    return m_commands->TransferItem(object, move);
}

bool MemoSelectView::OnCommand(int commandId)
{
    return m_commands->OnCommand(commandId);
}

bool MemoSelectView::OnHotKey(int hotKeyId)
{
    return m_commands->OnHotKey(hotKeyId);
}

void MemoSelectView::OnActionButton()
{
    m_commands->OnActionButton();
}

std::unique_ptr<QMenu> MemoSelectView::BuildContextMenu(QTreeWidgetItem* item)
{
    return m_commands->BuildContextMenu(item);
}

void MemoSelectView::OnContextMenu(const QPoint& point)
{
    m_commands->OnContextMenu(point);
}

void MemoSelectView::SetContextMenuRunner(
    std::function<QAction*(QMenu& menu, const QPoint& globalPos)> runner)
{
    m_commands->SetContextMenuRunner(std::move(runner));
}

bool MemoSelectView::CanEditLabel(QTreeWidgetItem* item)
{
    TreeViewItem* object = ObjectOf(item);
    return object && object->IsOperationEnabled(*this, op::Rename);
}

void MemoSelectView::EditLabel(QTreeWidgetItem* item)
{
    if (item && CanEditLabel(item)) {
        scrollToItem(item);
        editItem(item, 0);
    }
}

void MemoSelectView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The view would end an open label edit here, in the middle of the selection change.
    // A folder's rename reads the folder again and could free the item becoming current
    // (Qt still holds its index): the editor closes now, the rename runs after the change.
    auto* editor = viewport()->findChild<QLineEdit*>(QStringLiteral("LabelEditor"));
    // A closed editor can stay a hidden child of the viewport until Qt deletes it, so only a
    // visible one still holds an unfinished edit.
    if (editor && !editor->isHidden()) {
        // The persistent index follows its row when siblings come or go and turns invalid when the
        // row is deleted. It and the text are copied before the editor closes, because the queued
        // call must not touch the editor.
        auto edited = editor->property(kLabelIndexProperty).value<QPersistentModelIndex>();
        QString text = editor->text();
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        QMetaObject::invokeMethod(
            this, [this, edited, text] { FinishLabelEdit(edited, text); }, Qt::QueuedConnection);
    }
    // A counter, not a flag, so that a nested change of the current item does not end the outer
    // one's state early.
    ++m_changingCurrent;
    QTreeWidget::currentChanged(current, previous);
    --m_changingCurrent;
}

void MemoSelectView::FinishLabelEdit(const QPersistentModelIndex& edited, const QString& text)
{
    // The row may have been deleted between queuing and this call; the typed text is then dropped.
    // Unchanged text causes no rename.
    QTreeWidgetItem* item = edited.isValid() ? itemFromIndex(edited) : nullptr;
    if (!item || text == item->text(0))
        return;
    // The index is tested again because the rename itself can re-read the folder and remove the
    // row.
    if (OnEndLabelEdit(item, text) && edited.isValid())
        model()->setData(edited, text, Qt::EditRole);
}

bool MemoSelectView::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    TreeViewItem* object = ObjectOf(item);
    // A name still being typed when the window goes is dropped, as Esc would: taking the
    // tree down must not rename, nor ask about the open note from inside a destructor.
    if (!object || m_destroying)
        return false;
    return object->Rename(*m_host, *this, FromQString(text));
}

// ---- keys and mouse ----

void MemoSelectView::keyPressEvent(QKeyEvent* event)
{
    // While a label is being edited, Delete, Enter and the clipboard keys belong to the edit and
    // must not act on the note.
    if (state() == QAbstractItemView::EditingState) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    // The keypad flag is masked out so that Enter and Delete on the keypad pass the tests for no
    // modifier.
    Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    int key = event->key();
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        m_host->OnCommand(cmd::Delete);
        return;
    }
    // Shift+Left goes to the parent, Shift+Up and Shift+Down to the neighbour on the same level,
    // passing over the rows of an open folder. At index 0, Up asks for sibling(-1), gets null and
    // the selection stays. The key is consumed either way.
    if (modifiers == Qt::ShiftModifier
        && (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Down)) {
        QTreeWidgetItem* item = Selected();
        QTreeWidgetItem* target = nullptr;
        if (item) {
            QTreeWidgetItem* parent = item->parent();
            int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
            auto sibling = [&](int at) -> QTreeWidgetItem* {
                if (at < 0)
                    return nullptr;
                return parent ? (at < parent->childCount() ? parent->child(at) : nullptr)
                              : (at < topLevelItemCount() ? topLevelItem(at) : nullptr);
            };
            if (key == Qt::Key_Left)
                target = parent;
            else if (key == Qt::Key_Up)
                target = sibling(index - 1);
            else
                target = sibling(index + 1);
        }
        if (target && ObjectOf(target))
            SelectItem(target);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        QTreeWidgetItem* item = Selected();
        TreeViewItem* object = ObjectOf(item);
        if (object && object->IsContainer()) {
            Toggle(item);
        } else if (object) {
            object->LoadMemo(*this, true);
            m_host->ActivatePane(kDetailPane);
        }
        return;
    }
    if (key == Qt::Key_F2 && modifiers == Qt::NoModifier) {
        OnCommand(cmd::Rename);
        return;
    }
    if (modifiers == Qt::ControlModifier
        && (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V)) {
        OnCommand(key == Qt::Key_C ? cmd::Copy : key == Qt::Key_X ? cmd::Cut : cmd::Paste);
        return;
    }
    // Every character is consumed: no type-ahead search, no "*" expanding everything.
    if (!event->text().isEmpty() && key != Qt::Key_Tab && key != Qt::Key_Backtab) {
        event->accept();
        return;
    }
    // The cast is unchecked: the view's selection model has to be a VetoSelectionModel. The
    // refusal is cleared before and after the base call so that it does not outlast this key.
    VetoSelectionModel* veto = static_cast<VetoSelectionModel*>(selectionModel());
    veto->ClearRefusal();
    m_cause = Cause::Keyboard;
    QTreeWidget::keyPressEvent(event);
    m_cause = Cause::Program;
    veto->ClearRefusal();
}

void MemoSelectView::mousePressEvent(QMouseEvent* event)
{
    VetoSelectionModel* veto = static_cast<VetoSelectionModel*>(selectionModel());
    veto->ClearRefusal();
    m_dragDrop->RememberPress(event);
    // The base view does not see this press. The item is selected with m_cause still Program, so
    // the menu will apply to it without its note being loaded.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier)) {
        m_altPressed = true;
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        if (item && ObjectOf(item))
            SelectItem(item);
        return;
    }
    m_altPressed = false;
    m_cause = Cause::Mouse;
    QTreeWidget::mousePressEvent(event);
    m_cause = Cause::Program;
    veto->ClearRefusal();
}

void MemoSelectView::mouseReleaseEvent(QMouseEvent* event)
{
    // Alt must be held at both press and release; letting go of Alt first cancels the menu. The
    // menu uses the point of release.
    if (event->button() == Qt::LeftButton && m_altPressed
        && (event->modifiers() & Qt::AltModifier)) {
        m_altPressed = false;
        OnContextMenu(event->position().toPoint());
        return;
    }
    m_altPressed = false;
    QTreeWidget::mouseReleaseEvent(event);
}

void MemoSelectView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    TreeViewItem* object = ObjectOf(item);
    if (event->button() == Qt::LeftButton && object && !object->IsContainer()) {
        // The selected note is opened, not the one under the pointer: if the save question kept
        // the selection on A, a double-click on B must not load B.
        TreeViewItem* selected = ObjectOf(Selected());
        if (selected && !selected->IsContainer()) {
            selected->LoadMemo(*this, true);
            m_host->PostSwitchView(kDetailPane);
        }
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void MemoSelectView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint point = event->pos();
    // A menu asked for by keyboard has no useful pointer position, so it opens at the middle of
    // the selected row.
    if (event->reason() != QContextMenuEvent::Mouse) {
        QTreeWidgetItem* item = Selected();
        if (!item)
            return;
        point = visualItemRect(item).center();
    } else {
        // Viewport coordinates, as itemAt expects.
        point = viewport()->mapFromGlobal(event->globalPos());
        QTreeWidgetItem* item = itemAt(point);
        if (!item || !ObjectOf(item))
            return;
        SelectItem(item);
        if (Selected() != item)
            return; // the save question kept the selection where it was
    }
    OnContextMenu(point);
}
