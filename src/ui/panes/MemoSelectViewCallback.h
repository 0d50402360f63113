// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tree pane and its items need of the frame and of the note open in the detail
// pane; the frame implements it (the tree never sees the frame itself).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/common/CommandIds.h"
#include "ui/panes/Pane.h"

struct TrashEntry;
class QTreeWidgetItem;
class QWidget;
class ShownNote;

class MemoSelectViewCallback
{
public:
    // The answers of the save question (SaveIfModified).
    static constexpr int kAnswerGoOn = 1;
    static constexpr int kAnswerYes = 6;
    static constexpr int kAnswerNo = 7;
    static constexpr int kAnswerCancel = 2;

    virtual ~MemoSelectViewCallback() = default;

    // The window message boxes are shown over.
    [[nodiscard]] virtual QWidget* Owner() = 0;
    [[nodiscard]] virtual bool TwoPaneMode() const = 0;
    virtual void ActivatePane(Pane pane) = 0;
    // Activates `pane` after the current event.
    virtual void PostSwitchView(Pane pane) = 0;
    virtual void OnCommand(CommandId id) = 0;
    virtual void EnableCommand(CommandId id, bool enable) = 0;
    // The new-folder command below `item` (the context menu's tapped item).
    virtual void NewFolder(QTreeWidgetItem* item) = 0;
    // Find, chosen from the tree's context menu (the item is selected).
    virtual void FindFromContextMenu() = 0;
    // Opens the note; `switchPane` moves to the detail pane also in two-pane mode.
    virtual void OpenNote(std::u16string_view uri, bool switchPane) = 0;
    // Loads the note into the detail pane without changing the active pane.
    virtual void LoadNote(std::u16string_view uri, bool force) = 0;

    // The note of the detail pane.
    [[nodiscard]] virtual ShownNote& NoteShown() = 0;
    [[nodiscard]] virtual bool IsCurrentNote(std::u16string_view uri) const = 0;
    // `answer` null: no question. `saveAsNew`: a new note of the open note's class.
    [[nodiscard]] virtual bool SaveIfModified(int* answer, bool saveAsNew) = 0;
    virtual bool ClearMemo() = 0;
    // Closes the open note, asking to save it; false when it stays open (Cancel).
    virtual bool CloseWithQuestion() = 0;
    virtual void SetSelectionMoved(bool moved) = 0;
    // The item `uri` went to the trash as `entry` says (Undo delete brings it back).
    virtual void RememberTrashed(std::u16string_view uri, const TrashEntry& entry) = 0;
};
