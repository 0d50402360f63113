// SPDX-License-Identifier: GPL-3.0-or-later
// The tree pane following the disk: watches on the expanded folders of the note store,
// and the re-reading of a folder that keeps what is still there as it was (expanded
// subfolders, the selection, the scroll position).
#include "ui/panes/MemoSelectView.h"

#include <QFileSystemWatcher>

#include <set>

#include "platform/DevicePath.h"
#include "settings/Property.h"
#include "store/DirList.h"
#include "store/NoteURI.h"
#include "ui/common/QtText.h"
#include "ui/panes/TreeViewItem.h"

namespace {

// Long enough to take a sync tool's burst of changes as one.
constexpr int kRefreshDelayMs = 200;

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
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    return QString::fromStdString(host);
}

void MemoSelectView::SyncWatches()
{
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this,
            &MemoSelectView::OnFolderChanged);
        m_refreshTimer.setSingleShot(true);
        m_refreshTimer.setInterval(kRefreshDelayMs);
        connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
            QStringList changed;
            changed.swap(m_changedFolders);
            for (QTreeWidgetItem* folder : ExpandedFolders())
                if (changed.contains(HostFolderOf(folder)))
                    RefreshFolder(folder);
        });
    }
    QStringList wanted;
    for (QTreeWidgetItem* folder : ExpandedFolders())
        wanted.append(HostFolderOf(folder));
    QStringList stale;
    for (const QString& path : m_watcher->directories())
        if (!wanted.contains(path))
            stale.append(path);
    if (!stale.isEmpty())
        m_watcher->removePaths(stale);
    QStringList fresh;
    for (const QString& path : wanted)
        if (!m_watcher->directories().contains(path))
            fresh.append(path);
    // Paths the system refused (its watch limit): those folders are re-read whenever
    // the window gets the focus back.
    m_unwatched = !fresh.isEmpty() && !m_watcher->addPaths(fresh).isEmpty();
}

void MemoSelectView::OnFolderChanged(const QString& hostPath)
{
    if (!m_changedFolders.contains(hostPath))
        m_changedFolders.append(hostPath);
    m_refreshTimer.start();
}

void MemoSelectView::OnWindowActivated()
{
    if (m_unwatched)
        RefreshExpanded();
}

void MemoSelectView::RefreshExpanded()
{
    for (QTreeWidgetItem* folder : ExpandedFolders())
        RefreshFolder(folder);
}

void MemoSelectView::RefreshFolder(QTreeWidgetItem* folder)
{
    if (!folder || !folder->isExpanded() || m_expanding)
        return;
    std::u16string uri;
    if (!GetURI(folder, uri))
        return;
    DirList list;
    if (!list.Init(DirList::kWithURI | DirList::kWithHeadline, uri)
        || !list.Scan(m_settings.rootFolder + u"\\" + PathOf(folder) + u"*.*"))
        return;
    std::set<QString> folders;
    std::set<std::u16string> notes;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        if (list.IsFolder(i))
            folders.insert(ToQString(list.GetHeadline(i)));
        else
            notes.insert(std::u16string(list.GetURI(i)));
    }

    // What is gone; a selection inside it moves up to this folder.
    std::set<QString> shownFolders;
    std::set<std::u16string> shownNotes;
    for (int c = folder->childCount() - 1; c >= 0; --c) {
        QTreeWidgetItem* child = folder->child(c);
        TreeViewItem* object = ObjectOf(child);
        if (!object)
            continue;
        bool present;
        if (object->IsContainer()) {
            present = folders.count(child->text(0)) > 0;
            shownFolders.insert(child->text(0));
        } else {
            std::u16string noteUri(static_cast<TreeViewFileItem*>(object)->GetURI().GetFullURI());
            present = notes.count(noteUri) > 0;
            shownNotes.insert(noteUri);
        }
        if (present)
            continue;
        if (IsInside(currentItem(), child)) {
            ++m_quietSelection;
            SelectItem(folder);
            --m_quietSelection;
        }
        DeleteItem(child);
    }

    // What is new, in its sorted place.
    for (size_t i = 0; i < list.GetCount(); ++i) {
        if (list.IsFolder(i)) {
            if (!shownFolders.count(ToQString(list.GetHeadline(i))))
                InsertItem(
                    folder, list.GetHeadline(i), std::make_unique<TreeViewFolderItem>(), false);
        } else if (!shownNotes.count(std::u16string(list.GetURI(i)))) {
            InsertFile(folder, list.GetURI(i), list.GetHeadline(i), false, false);
        }
    }
}
