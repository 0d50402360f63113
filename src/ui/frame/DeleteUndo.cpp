// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/DeleteUndo.h"

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "store/Repository.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectView.h"

DeleteUndo::DeleteUndo(Repository& store, MemoSelectView& tree, QWidget* owner)
    : m_store(store)
    , m_tree(tree)
    , m_owner(owner)
{ }

void DeleteUndo::Remember(std::u16string_view uri, const TrashEntry& entry)
{
    // A move the trash did not let us find again cannot be undone from here.
    if (entry.trashedPath.empty())
        return;
    m_entries.push_back({ std::u16string(uri), entry });
}

bool DeleteUndo::UndoLast()
{
    if (m_entries.empty())
        return false;
    const Entry& last = m_entries.back();
    if (!m_store.Restore(last.trashed)) {
        ErrorCode error = GetLastError();
        QString reason = QString::fromStdString(ErrorReason(error));
        ShowMessageBox(m_owner, FromQString(FormatMessageText(kMsgUndoDeleteFailed, reason)),
            u"ERROR", MB_ICONERROR);
        // Gone from the trash (emptied, restored elsewhere): nothing left to undo.
        if (error != ERROR_ALREADY_EXISTS)
            m_entries.pop_back();
        return false;
    }
    std::u16string uri = std::move(m_entries.back().uri);
    m_entries.pop_back();
    m_tree.RefreshExpanded();
    (void)m_tree.ShowItemByURI(uri, true, false);
    return true;
}
