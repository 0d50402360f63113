// SPDX-License-Identifier: GPL-3.0-or-later
// The tree's commands (cut, copy, paste, delete, encrypt, decrypt, rename, the action),
// its keys and mouse gestures, and its context menu.
#include "ui/panes/MemoSelectView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "ui/common/CommandIds.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectViewCallback.h"
#include "ui/panes/TreeDragDrop.h"
#include "ui/panes/TreeViewItem.h"
#include "ui/panes/VetoSelectionModel.h"

void MemoSelectView::Mark(QTreeWidgetItem* item, bool cut)
{
    if (m_marked) {
        TreeViewItem* previous = m_marked;
        m_marked = nullptr;
        UpdateIcon(previous->ViewItem(), icon::Unmarked);
    }
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return;
    m_marked = object;
    m_cut = cut;
    UpdateIcon(item, icon::Marked);
}

void MemoSelectView::PasteMarked()
{
    if (m_marked)
        TransferItem(m_marked, m_cut);
}

bool MemoSelectView::TransferItem(TreeViewItem* object, bool move)
{
    std::u16string error;
    bool done;
    // A failure that sets no error must not read as an earlier Cancel.
    SetLastError(ERROR_SUCCESS);
    if (move) {
        done = object->Move(*m_host, *this, error);
        if (done)
            DeleteItem(object->ViewItem());
    } else {
        done = object->Copy(*m_host, *this, error);
    }
    // The user's own Cancel (of the save question) is no failure.
    if (!done && (!error.empty() || GetLastError() != ERROR_CANCELLED)) {
        std::u16string text = error.empty() ? std::u16string(MessageView(move ? 49 : 50)) : error;
        ShowMessageBox(ToOwner(this), text, u"ERROR", MB_ICONERROR);
    }
    return done;
}

void MemoSelectView::DoDelete(QTreeWidgetItem* item, DeleteMode mode)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object || !object->IsOperationEnabled(*this, op::Delete))
        return;
    if (!object->Delete(*m_host, *this, mode))
        return;
    QTreeWidgetItem* parent = object->ViewItem()->parent();
    DeleteItem(object->ViewItem());
    // The selection moves to a neighbour without loading it; in two panes a neighbouring
    // note would be highlighted beside another note's text, so the folder takes it.
    TreeViewItem* now = ObjectOf(Selected());
    std::u16string uri;
    if (IsTwoPane() && parent && now && !now->IsContainer() && GetURI(Selected(), uri)
        && !m_host->IsCurrentNote(uri)) {
        ++m_quietSelection;
        SelectItem(parent);
        --m_quietSelection;
        UpdateMenuStates();
    }
}

void MemoSelectView::DoEncrypt(QTreeWidgetItem* item, bool encrypt)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object || !object->IsOperationEnabled(*this, encrypt ? op::Encrypt : op::Decrypt))
        return;
    bool done = encrypt ? object->Encrypt(*m_host, *this) : object->Decrypt(*m_host, *this);
    if (!done) {
        std::u16string text = FromQString(FailureText(encrypt ? 47 : 48, GetLastError()));
        ShowMessageBox(ToOwner(this), text, u"ERROR", MB_ICONERROR);
    }
    UpdateMenuStates();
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
    if (editor && !editor->isHidden()) {
        auto edited = editor->property(kLabelIndexProperty).value<QPersistentModelIndex>();
        QString text = editor->text();
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        QMetaObject::invokeMethod(
            this, [this, edited, text] { FinishLabelEdit(edited, text); }, Qt::QueuedConnection);
    }
    QTreeWidget::currentChanged(current, previous);
}

void MemoSelectView::FinishLabelEdit(const QPersistentModelIndex& edited, const QString& text)
{
    QTreeWidgetItem* item = edited.isValid() ? itemFromIndex(edited) : nullptr;
    if (!item || text == item->text(0))
        return;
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

bool MemoSelectView::OnCommand(int commandId)
{
    QTreeWidgetItem* item = Selected();
    TreeViewItem* object = ObjectOf(item);
    auto allows = [&](uint32_t operation) {
        return object && object->IsOperationEnabled(*this, operation);
    };
    switch (commandId) {
    case cmd::Action:
        OnActionButton();
        return true;
    case cmd::Encrypt:
        DoEncrypt(item, true);
        return true;
    case cmd::Decrypt:
        DoEncrypt(item, false);
        return true;
    case cmd::Delete:
        DoDelete(item, DeleteMode::ToTrash);
        return true;
    case cmd::DeleteForGood:
        DoDelete(item, DeleteMode::ForGood);
        return true;
    case cmd::Copy:
        if (!object)
            Mark(nullptr, false);
        else if (allows(op::Copy))
            Mark(item, false);
        return true;
    case cmd::Cut:
        if (!object)
            Mark(nullptr, true);
        else if (allows(op::Cut))
            Mark(item, true);
        return true;
    case cmd::Paste:
        if (allows(op::Paste))
            PasteMarked();
        return true;
    case cmd::Rename:
        if (allows(op::Rename))
            EditLabel(item);
        return true;
    default:
        return false;
    }
}

bool MemoSelectView::OnHotKey(int hotKeyId)
{
    if (hotKeyId < kFirstAppButton || hotKeyId > kLastAppButton)
        return false;
    OnActionButton();
    return true;
}

void MemoSelectView::OnActionButton()
{
    QTreeWidgetItem* item = Selected();
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return;
    if (object->IsContainer())
        Toggle(item);
    else
        object->OpenMemo(*this, true);
}

// ---- keys and mouse ----

void MemoSelectView::keyPressEvent(QKeyEvent* event)
{
    if (state() == QAbstractItemView::EditingState) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    int key = event->key();
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        m_host->OnCommand(cmd::Delete);
        return;
    }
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

// ---- the context menu ----

std::unique_ptr<QMenu> MemoSelectView::BuildContextMenu(QTreeWidgetItem* item)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return nullptr;
    struct Entry
    {
        CommandId id;
        unsigned message;
    };
    constexpr CommandId kSeparator = 0;
    std::vector<Entry> entries = {
        { cmd::Cut, 138 },
        { cmd::Copy, 139 },
        { cmd::Paste, 140 },
        { kSeparator, 0 },
        { cmd::Encrypt, 147 },
        { cmd::Decrypt, 148 },
        { kSeparator, 0 },
        { cmd::Find, 143 },
        { kSeparator, 0 },
        { cmd::NewFolder, 137 },
        { kSeparator, 0 },
        { cmd::Delete, 142 },
        { cmd::Rename, 141 },
        { kSeparator, 0 },
        { cmd::JumpToOriginal, 189 },
    };
    const Property& property = m_settings;
    std::vector<Entry> extra;
    if (object->IsContainer()) {
        extra = { { cmd::OpenShell, 270 }, { kSeparator, 0 } };
    } else if (!static_cast<TreeViewFileItem*>(object)->IsEncrypted()) {
        if (property.useSoftwareAssoc)
            extra.push_back({ cmd::OpenShell, 271 });
        if (!property.extApp1.empty())
            extra.push_back({ cmd::OpenApp1, 274 });
        if (!property.extApp2.empty())
            extra.push_back({ cmd::OpenApp2, 275 });
        if (!extra.empty())
            extra.push_back({ kSeparator, 0 });
    }
    entries.insert(entries.begin() + 4, extra.begin(), extra.end());
    static const std::pair<CommandId, uint32_t> rules[] = {
        { cmd::Encrypt, op::Encrypt },
        { cmd::Decrypt, op::Decrypt },
        { cmd::Cut, op::Cut },
        { cmd::Copy, op::Copy },
        { cmd::Paste, op::Paste },
        { cmd::Rename, op::Rename },
        { cmd::Delete, op::Delete },
        { cmd::NewFolder, op::NewFolder },
        { cmd::Find, op::FindInFolder },
        { cmd::JumpToOriginal, op::Jump },
    };
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("TreeContextMenu"));
    for (const Entry& entry : entries) {
        if (entry.id == kSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(MessageText(entry.message));
        action->setObjectName(QString::number(entry.id));
        action->setData(int(entry.id));
        bool enabled = true;
        for (const auto& [id, operation] : rules)
            if (id == entry.id)
                enabled = object->IsOperationEnabled(*this, operation);
        action->setEnabled(enabled);
    }
    AddMissingMnemonics(*menu);
    return menu;
}

void MemoSelectView::OnContextMenu(const QPoint& point)
{
    QTreeWidgetItem* item = itemAt(point);
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return;
    std::unique_ptr<QMenu> menu = BuildContextMenu(item);
    QPoint global = viewport()->mapToGlobal(point);
    QAction* chosen = m_menuRunner ? m_menuRunner(*menu, global) : menu->exec(global);
    int id = chosen ? chosen->data().toInt() : 0;
    menu.reset();
    switch (id) {
    case cmd::OpenApp1:
    case cmd::OpenShell:
    case cmd::OpenApp2:
        SelectItem(item);
        (void)object->OpenExternally(*m_host, *this,
            id == cmd::OpenApp1        ? 1
                : id == cmd::OpenShell ? 0
                                       : 2);
        break;
    case cmd::Encrypt:
    case cmd::Decrypt:
        DoEncrypt(item, id == cmd::Encrypt);
        break;
    case cmd::Delete:
        if (object->Delete(*m_host, *this, DeleteMode::ToTrash))
            DeleteItem(object->ViewItem());
        break;
    case cmd::NewFolder:
        m_host->NewFolder(item);
        break;
    case cmd::Copy:
    case cmd::Cut:
        Mark(item, id == cmd::Cut);
        break;
    case cmd::Paste:
        PasteMarked();
        break;
    case cmd::Find:
        SelectItem(item);
        m_host->FindFromContextMenu();
        break;
    case cmd::Rename:
        EditLabel(item);
        break;
    case cmd::JumpToOriginal: {
        std::u16string uri(static_cast<TreeViewFileItem*>(object)->GetURI().GetFullURI());
        ShowItemByURI(uri, true, false);
        break;
    }
    default:
        break;
    }
}
