// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree pane (control 102): the root of the notes ("Root") and the root of the virtual
// folders ("Search result"), read lazily on expansion behind a placeholder child, siblings
// kept sorted (folders, then notes, each by label ignoring case). It maps items to URIs
// and back, asks before the selection leaves a modified note, and turns selection, Enter,
// double-click and the application buttons into opening notes. Pieces of their own: what
// a folder lists and what a re-read changes (TreeListing), where a URI leads
// (TreeAddress), the commands and the context menu (TreeCommands: right-click, the Menu
// key or Alt+click lead there), drag and drop (TreeDragDrop), the watches on the
// expanded folders (TreeDiskWatch).
#include <QTimer>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/LastError.h"

class MemoSelectViewCallback;
class NoteURI;
class Property;
class QDrag;
class QMenu;
class QMimeData;
class Repository;
class TreeCommands;
class TreeDiskWatch;
class TreeDragDrop;
class TreeViewItem;
class VFManager;

class MemoSelectView : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kControlId = 102;

    // How a selection change came about.
    enum class Cause { Program, Mouse, Keyboard };

    // The tree lists, and its items change, the notes of `repository`; `settings` are
    // read as they are when used (the settings sheet changes them in place).
    MemoSelectView(QWidget* parent, Repository& repository, const Property& settings);
    ~MemoSelectView() override;

    void SetCallback(MemoSelectViewCallback* callback) { m_host = callback; }
    [[nodiscard]] MemoSelectViewCallback& Host() const { return *m_host; }
    [[nodiscard]] Repository& Store() const { return m_repository; }
    [[nodiscard]] const Property& Settings() const { return m_settings; }

    void InitTree(VFManager* vfManager);
    void DeleteAllItem();
    QTreeWidgetItem* InsertFile(QTreeWidgetItem* parent, std::u16string_view uri,
        std::u16string_view label, bool direct, bool link);
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, std::u16string_view label,
        std::unique_ptr<TreeViewItem> object, bool direct);
    // The item's URI (nullptr: the selected item); false when there is none.
    [[nodiscard]] bool GetURI(QTreeWidgetItem* item, std::u16string& uri) const;
    // The container for a new item (the given or selected item, a note's parent) and its
    // path below the root, each label followed by "\".
    QTreeWidgetItem* GetPathForNewItem(QTreeWidgetItem* item, std::u16string& path) const;
    void CreateNewFolder(QTreeWidgetItem* container, std::u16string_view name);
    [[nodiscard]] bool UpdateHeadline(
        std::u16string_view oldUri, std::u16string_view newUri, std::u16string_view label);
    [[nodiscard]] QTreeWidgetItem* GetItemFromURI(std::u16string_view uri) const;
    QTreeWidgetItem* ShowItemByURI(std::u16string_view uri, bool select, bool open);
    QTreeWidgetItem* ShowItemByPath(std::u16string_view path, bool select, bool open);
    [[nodiscard]] bool UpdateItemStatusNotify(TreeViewItem& object, std::u16string_view label);
    void UpdateIcon(QTreeWidgetItem* item, uint32_t flags);
    void CollapseVirtualRoot();
    // Adds one new definition under the virtual root (after a quick filter).
    [[nodiscard]] bool InsertVirtualFolder();
    // Room kept free above the items (for the live filter's field).
    void SetTopMargin(int pixels);

    // Item helpers.
    [[nodiscard]] static TreeViewItem* ObjectOf(const QTreeWidgetItem* item);
    [[nodiscard]] QTreeWidgetItem* Selected() const;
    // Selection by program (no note is loaded by it).
    void SelectItem(QTreeWidgetItem* item);
    [[nodiscard]] QTreeWidgetItem* RootItem() const { return m_root; }
    [[nodiscard]] QTreeWidgetItem* VirtualRootItem() const { return m_virtualRoot; }
    [[nodiscard]] TreeViewItem* MarkedItem() const { return m_marked; }
    [[nodiscard]] bool MarkedForCut() const { return m_cut; }
    [[nodiscard]] VFManager* VirtualFolders() const { return m_vfManager; }
    // The item's path below the root from the labels (a container's ends in "\").
    [[nodiscard]] std::u16string PathOf(QTreeWidgetItem* container) const;
    // An empty folder closes again unless `keepOpenWhenEmpty` (it is about to receive a
    // new note: an item below a closed folder would be read away when it is shown).
    void ExpandItem(QTreeWidgetItem* item, bool keepOpenWhenEmpty = false);
    void CollapseItem(QTreeWidgetItem* item);
    // Deletes an item together with its object (forgetting the mark).
    void DeleteItem(QTreeWidgetItem* item);

    // The tree follows the disk: every expanded folder of the note store is watched, and
    // what other programs create, delete or rename there appears and disappears without
    // collapsing anything; the selection stays while its item exists.
    // Re-reads every expanded folder now (the Refresh command).
    void RefreshExpanded();
    // Re-reads one expanded folder: adds what is new on disk, drops what is gone.
    void RefreshFolder(QTreeWidgetItem* folder);
    // The window got the focus back: folders that could not be watched are re-read.
    void OnWindowActivated();
    // The expanded folders of the note store, outermost first.
    [[nodiscard]] QList<QTreeWidgetItem*> ExpandedFolders() const;
    // A folder's path on the host, as a watch names it.
    [[nodiscard]] QString HostFolderOf(QTreeWidgetItem* folder) const;

    bool OnCommand(int commandId);
    bool OnHotKey(int hotKeyId);
    void OnActionButton();
    void OnGetFocus();
    void UpdateMenuStates();
    // Builds the context menu for an item (exposed so that its entries can be checked).
    [[nodiscard]] std::unique_ptr<QMenu> BuildContextMenu(QTreeWidgetItem* item);
    void OnContextMenu(const QPoint& point);
    // Who picks the context menu's entry (tests script it as a person's answer).
    void SetContextMenuRunner(std::function<QAction*(QMenu& menu, const QPoint& globalPos)> runner);
    // Drag and drop (TreeDragDrop). The drag's data names the item by URI in this MIME type.
    static constexpr const char* kItemMimeType = "application/x-vellu-tree-item";
    [[nodiscard]] std::unique_ptr<QMimeData> DragData(QTreeWidgetItem* item) const;
    // Who carries a started drag out (tests script the drop as a person's gesture).
    void SetDragRunner(std::function<void(QDrag& drag)> runner);
    // Moves (or copies) an item into a folder as paste does, with its checks and messages.
    void DropItem(QTreeWidgetItem* source, QTreeWidgetItem* target, bool move);
    // Copies note files from outside into a folder, never over a note already there.
    void CopyFilesInto(QTreeWidgetItem* target, const QStringList& files);
    // Pastes `object` into the selected folder: moved (`move`) or copied; false when it
    // was not (a failure is reported, a cancelled save question leaves ERROR_CANCELLED).
    bool TransferItem(TreeViewItem* object, bool move);
    // Selection by program that asks nothing and loads nothing (choosing a paste target).
    void SelectQuietly(QTreeWidgetItem* item);
    // Marks an item for paste (a cut moves it), dropping the mark before; none unmarks.
    void Mark(QTreeWidgetItem* item, bool cut);
    // Opens a closed folder, closes an open one.
    void Toggle(QTreeWidgetItem* item);
    // Two panes: the selection shows its note beside the tree.
    [[nodiscard]] bool IsTwoPane() const;
    // Starts editing the label (refused when the item does not allow rename).
    void EditLabel(QTreeWidgetItem* item);

    // The selection veto (the save question before the selection moves).
    [[nodiscard]] bool OnSelChanging();
    // The save question before another note replaces a modified one; false: it stays
    // (Cancel, or the save failed, which is reported).
    [[nodiscard]] bool AskBeforeLeavingNote();
    // Called by the label editor when a new text was entered; true keeps it.
    bool OnEndLabelEdit(QTreeWidgetItem* item, const QString& text);
    // The end of a label edit: the rename when the text changed, and the new label when
    // it was made (also run after a selection change that ended the edit).
    void FinishLabelEdit(const QPersistentModelIndex& edited, const QString& text);

    [[nodiscard]] bool CanEditLabel(QTreeWidgetItem* item);
    // The view is moving its current item: a label edit that ends now is finished after.
    [[nodiscard]] bool ChangingCurrent() const { return m_changingCurrent > 0; }
    // The label editor's property that holds the index of the item it edits.
    static constexpr const char* kLabelIndexProperty = "labelIndex";

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    // Sizes the label column to the widest label on the screen (at least the view's
    // width); while scrolling it only grows, so the scroll range does not jump back.
    void FitLabelColumn(bool allowShrink);
    void ForgetMarkBelow(QTreeWidgetItem* item);
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    void ShowUnlistedFolder(QTreeWidgetItem* item, ErrorCode error);
    void CollapseWhenEmpty(QTreeWidgetItem* item);
    void OnCurrentChanged(QTreeWidgetItem* current);
    void AddPlaceholder(QTreeWidgetItem* item);
    QTreeWidgetItem* InsertNode(QTreeWidgetItem* parent, QTreeWidgetItem* node, bool direct);
    // The virtual folders' links to `oldUri` take the note's new address and label.
    void FollowLinks(std::u16string_view oldUri, const NoteURI& newUri, std::u16string_view label);
    [[nodiscard]] QTreeWidgetItem* FindNoteChild(QTreeWidgetItem* parent, const NoteURI& uri) const;
    [[nodiscard]] QTreeWidgetItem* FindFolderChild(
        QTreeWidgetItem* parent, std::u16string_view name) const;
    QTreeWidgetItem* FindChildByPrefix(
        QTreeWidgetItem* parent, std::u16string_view text, bool noteSegment) const;
    void DeleteChildren(QTreeWidgetItem* item);

    MemoSelectViewCallback* m_host = nullptr;
    Repository& m_repository;
    const Property& m_settings;
    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_virtualRoot = nullptr;
    VFManager* m_vfManager = nullptr;
    TreeViewItem* m_marked = nullptr;
    bool m_cut = false;
    Cause m_cause = Cause::Program;
    int m_quietSelection = 0; // selection changes by deletion: no veto, no loading
    bool m_destroying = false; // the items go with the view: no rename is made any more
    int m_expanding = 0;
    int m_changingCurrent = 0;
    QTreeWidgetItem* m_emptyAfterExpand = nullptr; // an empty folder ExpandItem closes again
    bool m_altPressed = false;
    std::unique_ptr<TreeCommands> m_commands;
    std::unique_ptr<TreeDragDrop> m_dragDrop;
    QTreeWidgetItem* m_batchParent = nullptr;
    QList<QTreeWidgetItem*> m_batch;
    QTimer m_fitTimer;
    std::unique_ptr<TreeDiskWatch> m_diskWatch;
    int m_topMargin = 0;
};
