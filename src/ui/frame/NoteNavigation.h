// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Going back and forth through the notes opened in this session (Alt+Left, Alt+Right,
// the mouse's back and forward buttons) and File > Recent, the notes opened last
// across starts. Every switch goes through `show`, which opens a note the way the tree
// does (asking to save the open one first); a switch the user refuses moves nothing.
#include <QObject>

#include <functional>
#include <string>
#include <string_view>

#include "settings/RecentNotes.h"
#include "ui/common/CommandIds.h"

class QAction;
class QMenu;
class QWidget;

class NoteNavigation : public QObject
{
    Q_OBJECT

public:
    struct Host
    {
        // Opens the note (selecting it in the tree); may be refused.
        std::function<void(std::u16string_view uri)> show;
        // The label of a note in the Recent menu.
        std::function<QString(std::u16string_view uri)> label;
    };

    // The items go into `fileMenu` before `before`; the mouse buttons are taken in
    // `window`. The recent list is read at SetRoot.
    NoteNavigation(QWidget* window, QMenu* fileMenu, QAction* before, Host host,
        const RecentNotes::Exists& exists = NoteFileExists);
    ~NoteNavigation() override;

    // The notes are those below `root` from now on: File > Recent shows its list, and
    // the notes of another root leave the history (their addresses would name notes of
    // this one).
    void SetRoot(std::u16string_view root);
    // A note was opened into the editor.
    void Opened(std::u16string_view uri);
    // GoBack, GoForward and the Recent items; false for any other command.
    bool OnCommand(CommandId id);

    [[nodiscard]] const NoteHistory& History() const { return m_history; }
    [[nodiscard]] const RecentNotes& Recent() const { return m_recent; }
    [[nodiscard]] QMenu* RecentMenu() const { return m_recentMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Go(int direction);
    void RebuildRecentMenu();
    void UpdateCommands();

    QWidget* m_window;
    Host m_host;
    RecentNotes::Exists m_exists;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    NoteHistory m_history;
    RecentNotes m_recent;
    std::u16string m_root;
    QMenu* m_recentMenu = nullptr;
    std::vector<std::u16string> m_shownRecent; // the URIs behind the menu's items
};
