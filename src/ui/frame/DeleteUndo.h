// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The deletes to the trash of this session, last first: Undo delete brings the last one
// back to where it was, as often as there were deletes. Owned by the main frame.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Trash.h"

class MemoSelectView;
class QWidget;
class Repository;

class DeleteUndo
{
public:
    DeleteUndo(Repository& store, MemoSelectView& tree, QWidget* owner);

    void Remember(std::u16string_view uri, const TrashEntry& entry);
    [[nodiscard]] bool CanUndo() const { return !m_entries.empty(); }
    // Restores the last entry and shows it in the tree, or says why it cannot. An entry
    // whose place is taken stays, so the user can make room and try again.
    bool UndoLast();

private:
    struct Entry
    {
        std::u16string uri;
        TrashEntry trashed;
    };

    Repository& m_store;
    MemoSelectView& m_tree;
    QWidget* m_owner;
    std::vector<Entry> m_entries;
};
