// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/TreeDiskWatch.h"

#include <QFileSystemWatcher>
#include <QTreeWidgetItem>

#include "ui/panes/MemoSelectView.h"

namespace {

// Long enough to take a sync tool's burst of changes as one.
constexpr int kRefreshDelayMs = 200;

} // namespace

// Aims one file system watcher at the expanded folders and turns its signals into refreshes.
// Schedule starts a timer of zero delay, so several expansions in one event end in a single Sync,
// which drops stale paths and adds new ones. A change only notes its path and restarts the refresh
// timer; when that runs out, the noted folders that are still expanded are read again.
TreeDiskWatch::TreeDiskWatch(MemoSelectView& view)
    : m_view(view)
{
    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(0);
    connect(&m_syncTimer, &QTimer::timeout, this, [this] { Sync(); });
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshDelayMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        QStringList changed;
        // Emptied before the refreshes, so that paths reported meanwhile are kept for the next
        // round.
        changed.swap(m_changedFolders);
        for (QTreeWidgetItem* folder : m_view.ExpandedFolders())
            if (changed.contains(m_view.HostFolderOf(folder)))
                m_view.RefreshFolder(folder);
    });
}

TreeDiskWatch::~TreeDiskWatch() = default;

void TreeDiskWatch::Sync()
{
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this,
            &TreeDiskWatch::OnFolderChanged);
    }
    QStringList wanted;
    for (QTreeWidgetItem* folder : m_view.ExpandedFolders())
        wanted.append(m_view.HostFolderOf(folder));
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

void TreeDiskWatch::OnFolderChanged(const QString& hostPath)
{
    if (!m_changedFolders.contains(hostPath))
        m_changedFolders.append(hostPath);
    // Each change restarts the wait: changes at 0, 150 and 300 ms give one refresh at about 500
    // ms.
    m_refreshTimer.start();
}

void TreeDiskWatch::OnWindowActivated()
{
    if (m_unwatched)
        m_view.RefreshExpanded();
}
