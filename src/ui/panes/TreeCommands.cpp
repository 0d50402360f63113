// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/TreeCommands.h"

#include <QMenu>

#include <vector>

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "ui/common/CommandIds.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/MemoSelectViewCallback.h"
#include "ui/panes/TreeViewItem.h"

namespace {

// Runs the tree's commands. OnCommand and OnHotKey start from the selected item, OnContextMenu
// from the item under the pointer. Commands from OnCommand ask IsOperationEnabled before they act;
// the context menu asks the same question while it is built and disables the entries that are
// refused. Cut and copy only mark an item in the view, and a later paste hands the marked item to
// TransferItem. Failures are told apart from the user's Cancel by the last-error value.
TreeViewItem* ObjectOf(const QTreeWidgetItem* item)
{
    return MemoSelectView::ObjectOf(item);
}

} // namespace

void TreeCommands::PasteMarked()
{
    if (m_view.MarkedItem())
        TransferItem(m_view.MarkedItem(), m_view.MarkedForCut());
}

// The destination is not a parameter, so the folder must be selected before the call. A caller can
// tell a cancelled transfer from a failed one by reading GetLastError after false.
bool TreeCommands::TransferItem(TreeViewItem* object, bool move)
{
    std::u16string error;
    bool done;
    // A failure that sets no error must not read as an earlier Cancel.
    SetLastError(ERROR_SUCCESS);
    if (move) {
        done = object->Move(m_view.Host(), m_view, error);
        if (done)
            m_view.DeleteItem(object->ViewItem());
    } else {
        done = object->Copy(m_view.Host(), m_view, error);
    }
    // The user's own Cancel (of the save question) is no failure.
    if (!done && (!error.empty() || GetLastError() != ERROR_CANCELLED)) {
        // An error text from the item wins. Without one, a failed move shows message 49 and a
        // failed copy message 50, while an empty text with ERROR_CANCELLED never gets here.
        std::u16string text = error.empty() ? std::u16string(MessageView(move ? 49 : 50)) : error;
        ShowMessageBox(ToOwner(&m_view), text, u"ERROR", MB_ICONERROR);
    }
    return done;
}

void TreeCommands::DoDelete(QTreeWidgetItem* item, DeleteMode mode)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object || !object->IsOperationEnabled(m_view, op::Delete))
        return;
    // The row leaves the tree only after the item reports that it was deleted.
    if (!object->Delete(m_view.Host(), m_view, mode))
        return;
    // The parent has to be read now, because the next call removes the row it is read from.
    QTreeWidgetItem* parent = object->ViewItem()->parent();
    m_view.DeleteItem(object->ViewItem());
    // The selection moves to a neighbour without loading it; in two panes a neighbouring
    // note would be highlighted beside another note's text, so the folder takes it.
    TreeViewItem* now = ObjectOf(m_view.Selected());
    // The selection stays where it landed if that is a folder or the note already open, and also
    // if the deleted item had no parent to fall back on.
    std::u16string uri;
    if (m_view.IsTwoPane() && parent && now && !now->IsContainer()
        && m_view.GetURI(m_view.Selected(), uri) && !m_view.Host().IsCurrentNote(uri)) {
        m_view.SelectQuietly(parent);
        m_view.UpdateMenuStates();
    }
}

void TreeCommands::DoEncrypt(QTreeWidgetItem* item, bool encrypt)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object || !object->IsOperationEnabled(m_view, encrypt ? op::Encrypt : op::Decrypt))
        return;
    bool done
        = encrypt ? object->Encrypt(m_view.Host(), m_view) : object->Decrypt(m_view.Host(), m_view);
    if (!done) {
        std::u16string text = FromQString(FailureText(encrypt ? 47 : 48, GetLastError()));
        ShowMessageBox(ToOwner(&m_view), text, u"ERROR", MB_ICONERROR);
    }
    // Runs after a failure too, so the menus show the state the item is really in.
    m_view.UpdateMenuStates();
}

// True means that the command belongs to the tree, not that something was done: Rename with
// nothing selected returns true and changes nothing.
bool TreeCommands::OnCommand(int commandId)
{
    QTreeWidgetItem* item = m_view.Selected();
    TreeViewItem* object = ObjectOf(item);
    // False without a selected item, so the cases that use it need no null test of their own.
    auto allows = [&](uint32_t operation) {
        return object && object->IsOperationEnabled(m_view, operation);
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
        // With nothing selected the mark is replaced by null; an item that refuses the operation
        // leaves the earlier mark as it was.
        if (!object)
            m_view.Mark(nullptr, false);
        else if (allows(op::Copy))
            m_view.Mark(item, false);
        return true;
    case cmd::Cut:
        if (!object)
            m_view.Mark(nullptr, true);
        else if (allows(op::Cut))
            m_view.Mark(item, true);
        return true;
    case cmd::Paste:
        if (allows(op::Paste))
            PasteMarked();
        return true;
    case cmd::Rename:
        if (allows(op::Rename))
            m_view.EditLabel(item);
        return true;
    default:
        return false;
    }
}

bool TreeCommands::OnHotKey(int hotKeyId)
{
    if (hotKeyId < kFirstAppButton || hotKeyId > kLastAppButton)
        return false;
    OnActionButton();
    return true;
}

void TreeCommands::OnActionButton()
{
    QTreeWidgetItem* item = m_view.Selected();
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return;
    if (object->IsContainer())
        m_view.Toggle(item);
    else
        object->OpenMemo(m_view, true);
}

std::unique_ptr<QMenu> TreeCommands::BuildContextMenu(QTreeWidgetItem* item)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return nullptr;
    struct Entry
    {
        CommandId id;
        unsigned message;
    };
    // Zero also stands for "nothing chosen" in OnContextMenu, so no command in this menu may have
    // the id 0.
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
    const Property& property = m_view.Settings();
    std::vector<Entry> extra;
    // An item that is not a container is taken for a TreeViewFileItem by an unchecked cast, so a
    // new kind of leaf would have to derive from it. Encrypted notes get no entries for opening
    // elsewhere.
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
    // Index 4 lies just past Cut, Copy, Paste and the first separator. With only extApp1 set, the
    // menu runs Cut, Copy, Paste, separator, OpenApp1, separator, Encrypt. A change to the first
    // four entries must change this number too.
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
    auto menu = std::make_unique<QMenu>(&m_view);
    menu->setObjectName(QStringLiteral("TreeContextMenu"));
    for (const Entry& entry : entries) {
        if (entry.id == kSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(MessageText(entry.message));
        action->setObjectName(QString::number(entry.id));
        // OnContextMenu reads the command back from this value, not from the text or the object
        // name.
        action->setData(int(entry.id));
        // Commands without a rule, such as OpenShell and OpenApp1, stay enabled.
        bool enabled = true;
        for (const auto& [id, operation] : rules)
            if (id == entry.id)
                enabled = object->IsOperationEnabled(m_view, operation);
        action->setEnabled(enabled);
    }
    AddMissingMnemonics(*menu);
    return menu;
}

void TreeCommands::OnContextMenu(const QPoint& point)
{
    QTreeWidgetItem* item = m_view.itemAt(point);
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return;
    std::unique_ptr<QMenu> menu = BuildContextMenu(item);
    QPoint global = m_view.viewport()->mapToGlobal(point);
    QAction* chosen = m_menuRunner ? m_menuRunner(*menu, global) : menu->exec(global);
    // The id is copied out because the chosen action belongs to the menu, which is destroyed
    // before the command runs. A dismissed menu gives 0, which matches no case.
    int id = chosen ? chosen->data().toInt() : 0;
    menu.reset();
    switch (id) {
    case cmd::OpenApp1:
    case cmd::OpenShell:
    case cmd::OpenApp2:
        // The item under the pointer need not be the selected one, so it is selected before the
        // program opens.
        m_view.SelectItem(item);
        (void)object->OpenExternally(m_view.Host(), m_view,
            id == cmd::OpenApp1        ? 1
                : id == cmd::OpenShell ? 0
                                       : 2);
        break;
    case cmd::Encrypt:
    case cmd::Decrypt:
        DoEncrypt(item, id == cmd::Encrypt);
        break;
    case cmd::Delete:
        if (object->Delete(m_view.Host(), m_view, DeleteMode::ToTrash))
            m_view.DeleteItem(object->ViewItem());
        break;
    case cmd::NewFolder:
        m_view.Host().NewFolder(item);
        break;
    case cmd::Copy:
    case cmd::Cut:
        m_view.Mark(item, id == cmd::Cut);
        break;
    case cmd::Paste:
        PasteMarked();
        break;
    case cmd::Find:
        m_view.SelectItem(item);
        m_view.Host().FindFromContextMenu();
        break;
    case cmd::Rename:
        m_view.EditLabel(item);
        break;
    case cmd::JumpToOriginal: {
        // The cast holds only as long as folders refuse op::Jump, which is what disables this
        // entry.
        std::u16string uri(static_cast<TreeViewFileItem*>(object)->GetURI().GetFullURI());
        m_view.ShowItemByURI(uri, true, false);
        break;
    }
    default:
        break;
    }
}
