// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few things of the main window that its panes' callbacks and the search host use,
// cut into small interfaces: each callback is given the ones it needs (and the parts it
// works on: the memo manager, a pane), never the whole MainFrame. MainFrame implements
// all five.
#include <cstdint>
#include <string_view>

#include "ui/common/CommandIds.h"
#include "ui/panes/Pane.h"

class QTreeWidgetItem;
class QWidget;
struct TrashEntry;

// The window and its panes: which is active, one or two of them, the focus.
class FramePanes
{
public:
    virtual ~FramePanes() = default;
    // The window dialogs and boxes are shown over.
    [[nodiscard]] virtual QWidget* Owner() = 0;
    // False until the window is built (the panes report focus while it is made).
    [[nodiscard]] virtual bool IsCreated() const = 0;
    [[nodiscard]] virtual bool TwoPaneMode() const = 0;
    [[nodiscard]] virtual Pane ActivePane() const = 0;
    virtual void ActivatePane(Pane pane) = 0;
    // Gives the focus to the active pane, after making `pane` active (kNoPane: keep it).
    virtual void FocusActivePane(Pane pane) = 0;
    // Activates `pane`, queued after the current event.
    virtual void PostSwitchView(Pane pane) = 0;
};

// The status bar's indicators for the open note.
class FrameIndicators
{
public:
    virtual ~FrameIndicators() = default;
    virtual void SetModified(bool modified) = 0;
    virtual void SetReadOnlyIndicator(bool on) = 0;
    // "New": the pane holds a note that has no file yet.
    virtual void SetNewIndicator(bool on) = 0;
};

// What the memo manager leaves to the window: closing the open note and the save failure.
class FrameNoteHost
{
public:
    virtual ~FrameNoteHost() = default;
    // False when the note stays open (the user cancelled, or saving failed).
    virtual bool CloseNote(bool ask) = 0;
    // "Save memo failed(%d)." with the last error, after the save's notices.
    virtual void ShowSaveFailed(bool withOwner) = 0;
};

// Which commands the menus and buttons offer.
class FrameCommandState
{
public:
    virtual ~FrameCommandState() = default;
    virtual void EnableCommand(CommandId id, bool enable) = 0;
    // Find next and find previous, once there is something to find.
    virtual void EnableFindAgain() = 0;
};

// What the tree asks the window to do.
class FrameActions
{
public:
    virtual ~FrameActions() = default;
    virtual void OnCommand(CommandId id) = 0;
    // The new-folder command for a given tree item (the context menu's tapped item).
    virtual void NewFolder(QTreeWidgetItem* treeItem) = 0;
    // Flag 1: switch to the detail pane and open an encrypted note even without a
    // held password.
    virtual void OpenNote(std::u16string_view uri, uint32_t flags) = 0;
    virtual void LoadNote(std::u16string_view uri, bool force) = 0;
    // A delete to the trash that Undo delete can bring back.
    virtual void RememberTrashed(std::u16string_view uri, const TrashEntry& entry) = 0;
    // Find (40051) from the tree's context menu, its item selected.
    virtual void FindFromContextMenu() = 0;
    // Timer 104 of the password manager.
    virtual void StartPasswordTimer(int periodMs) = 0;
};
