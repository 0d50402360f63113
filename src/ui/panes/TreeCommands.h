// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree's commands, apart from the view: cut, copy, paste, delete, encrypt, decrypt,
// rename and the action (Enter, the application buttons) on the selected item, and the
// context menu with its entries. They run the items' operations and tell the frame
// through the view's callback; the view keeps the keys and gestures that lead here.
#include <QPoint>

#include <functional>
#include <memory>

enum class DeleteMode;
class MemoSelectView;
class QAction;
class QMenu;
class QTreeWidgetItem;
class TreeViewItem;

class TreeCommands
{
public:
    explicit TreeCommands(MemoSelectView& view)
        : m_view(view)
    { }

    // True when the command is the tree's.
    bool OnCommand(int commandId);
    bool OnHotKey(int hotKeyId);
    // Opens the selected note, or opens or closes the selected folder.
    void OnActionButton();

    // Pastes `object` into the selected folder: moved (`move`) or copied; false when it
    // was not (a failure is reported, a cancelled save question leaves ERROR_CANCELLED).
    bool TransferItem(TreeViewItem* object, bool move);

    // The context menu for an item, its entries enabled as the item allows.
    [[nodiscard]] std::unique_ptr<QMenu> BuildContextMenu(QTreeWidgetItem* item);
    // Pops it up for the item at `point` (viewport coordinates) and runs the entry chosen.
    void OnContextMenu(const QPoint& point);
    // Who picks the context menu's entry (tests script it as a person's answer).
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
    void SetContextMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }

private:
    void PasteMarked();
    void DoDelete(QTreeWidgetItem* item, DeleteMode mode);
    void DoEncrypt(QTreeWidgetItem* item, bool encrypt);

    MemoSelectView& m_view;
    MenuRunner m_menuRunner;
};
