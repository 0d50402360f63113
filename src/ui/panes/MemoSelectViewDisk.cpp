// SPDX-License-Identifier: GPL-3.0-or-later
// The tree pane following the disk: the expanded folders of the note store (which
// TreeDiskWatch watches), and the re-reading of a folder that keeps what is still there
// as it was (expanded subfolders, the selection, the scroll position).
#include "ui/panes/MemoSelectView.h"

#include "platform/DevicePath.h"
#include "settings/Property.h"
#include "store/NoteURI.h"
#include "ui/common/QtText.h"
#include "ui/panes/TreeDiskWatch.h"
#include "ui/panes/TreeListing.h"
#include "ui/panes/TreeViewItem.h"

namespace {

// Brings the rows of open folders in line with the disk by changing only those that differ.
// RefreshFolder reads a TreeListing, compares it with the rows through CompareWithListing, deletes
// what is gone and then inserts what is new. ExpandedFolders supplies the folders for a full
// refresh, and HostFolderOf gives a folder's path on the host.
bool IsInside(const QTreeWidgetItem* item, const QTreeWidgetItem* folder)
{
    for (const QTreeWidgetItem* at = item; at; at = at->parent())
        if (at == folder)
            return true;
    return false;
}

} // namespace

QList<QTreeWidgetItem*> MemoSelectView::ExpandedFolders() const
{
    QList<QTreeWidgetItem*> folders;
    if (!m_root || !m_root->isExpanded())
        return folders;
    folders.append(m_root);
    // The list doubles as the work queue: it grows while the index walks it, so the size is read
    // on each pass and parents precede their subfolders. A folder left expanded below a closed one
    // is not reached.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QTreeWidgetItem* folder = folders[i];
        for (int c = 0; c < folder->childCount(); ++c) {
            QTreeWidgetItem* child = folder->child(c);
            TreeViewItem* object = ObjectOf(child);
            if (object && object->IsContainer() && child->isExpanded())
                folders.append(child);
        }
    }
    return folders;
}

QString MemoSelectView::HostFolderOf(QTreeWidgetItem* folder) const
{
    std::string host = ToHostPath(m_settings.rootFolder + u"\\" + PathOf(folder));
    // PathOf ends a container's path with a separator, so "/a/b/" becomes "/a/b"; the size test
    // keeps a lone "/".
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    return QString::fromStdString(host);
}

void MemoSelectView::OnWindowActivated()
{
    m_diskWatch->OnWindowActivated();
}

void MemoSelectView::RefreshExpanded()
{
    for (QTreeWidgetItem* folder : ExpandedFolders())
        RefreshFolder(folder);
}

void MemoSelectView::RefreshFolder(QTreeWidgetItem* folder)
{
    // A closed folder is read when it opens, and one being expanded is already being filled.
    if (!folder || !folder->isExpanded() || m_expanding)
        return;
    std::u16string uri;
    if (!GetURI(folder, uri))
        return;
    TreeListing listed;
    // A failed read leaves the rows alone; an empty listing in its place would make every row look
    // gone.
    if (!listed.Read(m_settings.rootFolder, PathOf(folder), uri))
        return;
    // What is gone; a selection inside it moves up to this folder.
    std::vector<TreeEntry> shown;
    std::vector<QTreeWidgetItem*> items;
    for (int c = 0; c < folder->childCount(); ++c) {
        QTreeWidgetItem* child = folder->child(c);
        TreeViewItem* object = ObjectOf(child);
        if (!object)
            continue;
        // shown and items grow together, so an index in changes.gone fits both. Folders are
        // described by label alone, notes also by URI.
        TreeEntry& entry = shown.emplace_back();
        entry.folder = object->IsContainer();
        entry.label = FromQString(child->text(0));
        if (!entry.folder)
            entry.uri = static_cast<TreeViewFileItem*>(object)->GetURI().GetFullURI();
        items.push_back(child);
    }
    TreeChanges changes = CompareWithListing(shown, listed);
    for (size_t i : changes.gone) {
        QTreeWidgetItem* child = items[i];
        if (IsInside(currentItem(), child)) {
            // The selection leaves the doomed row before it is deleted, quietly, so no save
            // question appears.
            ++m_quietSelection;
            SelectItem(folder);
            --m_quietSelection;
        }
        DeleteItem(child);
    }

    // What is new, in its sorted place.
    for (size_t i : changes.added) {
        if (listed.IsFolder(i))
            InsertItem(folder, listed.Label(i), std::make_unique<TreeViewFolderItem>(), false);
        else
            InsertFile(folder, listed.Uri(i), listed.Label(i), false, false);
    }
}
