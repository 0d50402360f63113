// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree following the disk: watches on exactly the expanded folders of the note store
// (set soon after expansions settle), and the re-reading of the folders that changed,
// after a burst of changes is over. The view re-reads them (RefreshFolder); what cannot
// be watched (the system's limit) is re-read when the window gets the focus back.
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class MemoSelectView;
class QFileSystemWatcher;

class TreeDiskWatch : public QObject
{
public:
    explicit TreeDiskWatch(MemoSelectView& view);
    ~TreeDiskWatch() override;

    // The expanded folders changed: the watches follow after the current event.
    void Schedule() { m_syncTimer.start(); }
    // The window got the focus back: folders that could not be watched are re-read.
    void OnWindowActivated();

private:
    void Sync();
    void OnFolderChanged(const QString& hostPath);

    MemoSelectView& m_view;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QTimer m_syncTimer;
    QTimer m_refreshTimer;
    QStringList m_changedFolders;
    bool m_unwatched = false;
};
