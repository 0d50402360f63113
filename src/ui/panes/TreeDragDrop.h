// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drag and drop in the tree, apart from the view: a note or folder dragged onto a folder
// moves there (copied with Ctrl) through the same operations as cut, copy and paste, with
// their checks and messages; note files dropped from a file manager are copied into the
// folder, never over a note that is already there. The view hands it its drag and drop
// events; it finds items and runs the operations through the view.
#include <QPoint>
#include <QStringList>
#include <Qt>

#include <functional>
#include <memory>
#include <string>

class MemoSelectView;
class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QTreeWidgetItem;

class TreeDragDrop
{
public:
    // Makes `view` accept drops.
    explicit TreeDragDrop(MemoSelectView& view);

    // Who carries a started drag out (tests script the drop as a person's gesture).
    using DragRunner = std::function<void(QDrag& drag)>;
    void SetDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

    // A press of the left button: the item under it may be dragged.
    void RememberPress(QMouseEvent* event);
    // A move with the left button held: starts the drag once it went far enough.
    void MouseMove(QMouseEvent* event);
    void DragEnter(QDragEnterEvent* event);
    // After the view's own step (it scrolls near the edges, opens the folder held under
    // the pointer).
    void DragMove(QDragMoveEvent* event);
    void Drop(QDropEvent* event);

    // The drag's data: the item's URI in the view's item MIME type, its label as text.
    [[nodiscard]] std::unique_ptr<QMimeData> DragData(QTreeWidgetItem* item) const;
    // Moves (or copies) an item into a folder as paste does, with its checks and messages.
    void DropItem(QTreeWidgetItem* source, QTreeWidgetItem* target, bool move);
    // Copies note files from outside into a folder, never over a note already there.
    void CopyFilesInto(QTreeWidgetItem* target, const QStringList& files);

private:
    [[nodiscard]] Qt::DropActions DragActionsFor(QTreeWidgetItem* item) const;
    [[nodiscard]] QTreeWidgetItem* DropTarget(const QPoint& position, const QMimeData* mime,
        Qt::KeyboardModifiers modifiers, Qt::DropAction& action) const;

    MemoSelectView& m_view;
    DragRunner m_dragRunner;
    std::u16string m_dragCandidate; // the pressed item that a held button may drag
    QPoint m_pressPosition;
};
