// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/TreeDragDrop.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstring>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/TreeViewItem.h"

namespace {

// Drags items out of the tree and takes drops of tree items or of note files from a file manager.
// RememberPress notes the URI of a draggable item, and MouseMove starts the drag once the pointer
// has gone far enough; the item travels as its URI, not as a pointer. DragMove and Drop both ask
// DropTarget for the folder and the action, so the feedback agrees with the result. Drop ends in
// DropItem for a tree item and in CopyFilesInto for files.
bool IsNoteFileName(const QString& name)
{
    // The length test refuses a name that is nothing but an extension: ".txt" has 4 characters
    // against 4 and fails, "a.TXT" has 5 and passes.
    for (const char* extension : { ".txt", ".chi", ".chs" })
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)
            && name.size() > int(std::strlen(extension)))
            return true;
    return false;
}

// The local note files among the URLs a file manager offers.
QStringList DroppedNoteFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        QFileInfo info(url.toLocalFile());
        if (info.isFile() && IsNoteFileName(info.fileName()))
            files.append(info.absoluteFilePath());
    }
    return files;
}

} // namespace

TreeDragDrop::TreeDragDrop(MemoSelectView& view)
    : m_view(view)
{
    m_view.setAcceptDrops(true);
    m_view.viewport()->setAcceptDrops(true);
    m_view.setDropIndicatorShown(false);
    // A folder held under the pointer opens, so that a drop can reach deeper folders.
    m_view.setAutoExpandDelay(800);
}

void TreeDragDrop::RememberPress(QMouseEvent* event)
{
    // Cleared on every press, so a right click or an Alt click cannot leave an older item ready to
    // be dragged.
    m_dragCandidate.clear();
    if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::AltModifier))
        return;
    m_pressPosition = event->position().toPoint();
    QTreeWidgetItem* item = m_view.itemAt(m_pressPosition);
    TreeViewItem* object = MemoSelectView::ObjectOf(item);
    // The URI is kept instead of the item, because the tree may be read again between the press
    // and the drag and the pointer would then dangle.
    std::u16string uri;
    if (object && DragActionsFor(item) != Qt::IgnoreAction && m_view.GetURI(item, uri))
        m_dragCandidate = uri;
}

Qt::DropActions TreeDragDrop::DragActionsFor(QTreeWidgetItem* item) const
{
    // A null item gives IgnoreAction, so DropTarget can pass on a lookup that found nothing.
    TreeViewItem* object = MemoSelectView::ObjectOf(item);
    if (!object)
        return Qt::IgnoreAction;
    Qt::DropActions actions = Qt::IgnoreAction;
    if (object->IsOperationEnabled(m_view, op::Cut))
        actions |= Qt::MoveAction;
    if (object->IsOperationEnabled(m_view, op::Copy))
        actions |= Qt::CopyAction;
    return actions;
}

void TreeDragDrop::MouseMove(QMouseEvent* event)
{
    // The distance is the sum of both axes. With a start distance of 10, a move by (3, 4) counts 7
    // and waits, and one by (6, 5) counts 11 and starts the drag.
    if (m_dragCandidate.empty()
        || (event->position().toPoint() - m_pressPosition).manhattanLength()
            < QApplication::startDragDistance())
        return;
    // The candidate is used up before the drag runs, so one press starts at most one drag. The
    // clear is needed as a moved-from string has no promised content.
    std::u16string uri = std::move(m_dragCandidate);
    m_dragCandidate.clear();
    QTreeWidgetItem* item = m_view.GetItemFromURI(uri);
    if (!item)
        return;
    auto* drag = new QDrag(&m_view);
    // The drag takes ownership of the data, hence the release.
    drag->setMimeData(DragData(item).release());
    drag->setPixmap(item->icon(0).pixmap(m_view.iconSize()));
    Qt::DropActions actions = DragActionsFor(item);
    Qt::DropAction preferred = actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction;
    if (m_dragRunner)
        m_dragRunner(*drag);
    else
        drag->exec(actions, preferred);
}

std::unique_ptr<QMimeData> TreeDragDrop::DragData(QTreeWidgetItem* item) const
{
    auto mime = std::make_unique<QMimeData>();
    std::u16string uri;
    if (m_view.GetURI(item, uri))
        mime->setData(QString::fromLatin1(MemoSelectView::kItemMimeType), ToQString(uri).toUtf8());
    // The label goes along as plain text for targets that do not know the tree's own format.
    mime->setText(item->text(0));
    return mime;
}

// The value left in `action` counts only when a target is returned; a refused drop may have set it
// as well.
QTreeWidgetItem* TreeDragDrop::DropTarget(const QPoint& position, const QMimeData* mime,
    Qt::KeyboardModifiers modifiers, Qt::DropAction& action) const
{
    QTreeWidgetItem* target = m_view.itemAt(position);
    TreeViewItem* object = MemoSelectView::ObjectOf(target);
    if (!object || !object->IsContainer() || !object->IsOperationEnabled(m_view, op::Paste))
        return nullptr;
    if (mime->hasFormat(QString::fromLatin1(MemoSelectView::kItemMimeType))) {
        QTreeWidgetItem* source = m_view.GetItemFromURI(FromQString(
            QString::fromUtf8(mime->data(QString::fromLatin1(MemoSelectView::kItemMimeType)))));
        Qt::DropActions actions = DragActionsFor(source);
        // Ctrl asks for a copy, and an item that cannot be moved is copied without it. An item
        // that allows only moving is refused while Ctrl is held, since the copy is not among its
        // actions.
        bool copy = (modifiers & Qt::ControlModifier) || !(actions & Qt::MoveAction);
        action = copy ? Qt::CopyAction : Qt::MoveAction;
        if (!(actions & action))
            return nullptr;
        return target;
    }
    if (DroppedNoteFiles(mime).isEmpty())
        return nullptr;
    // Files from outside are copied whatever the modifiers, so the originals stay in place.
    action = Qt::CopyAction;
    return target;
}

void TreeDragDrop::DragEnter(QDragEnterEvent* event)
{
    // Only the kind of data is judged here; whether the folder under the pointer takes it is
    // decided on each DragMove.
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(QString::fromLatin1(MemoSelectView::kItemMimeType))
        || !DroppedNoteFiles(mime).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TreeDragDrop::DragMove(QDragMoveEvent* event)
{
    Qt::DropAction action = Qt::IgnoreAction;
    if (DropTarget(event->position().toPoint(), event->mimeData(), event->modifiers(), action)) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

void TreeDragDrop::Drop(QDropEvent* event)
{
    Qt::DropAction action = Qt::IgnoreAction;
    const QMimeData* mime = event->mimeData();
    QTreeWidgetItem* target
        = DropTarget(event->position().toPoint(), mime, event->modifiers(), action);
    if (!target) {
        event->ignore();
        return;
    }
    // Set before accepting, so that the source learns the action worked out here and not the one
    // it proposed.
    event->setDropAction(action);
    event->accept();
    if (mime->hasFormat(QString::fromLatin1(MemoSelectView::kItemMimeType))) {
        QTreeWidgetItem* source = m_view.GetItemFromURI(FromQString(
            QString::fromUtf8(mime->data(QString::fromLatin1(MemoSelectView::kItemMimeType)))));
        DropItem(source, target, action == Qt::MoveAction);
    } else {
        CopyFilesInto(target, DroppedNoteFiles(mime));
    }
}

// Only a move into the item's own folder is skipped; a copy there goes ahead.
void TreeDragDrop::DropItem(QTreeWidgetItem* source, QTreeWidgetItem* target, bool move)
{
    TreeViewItem* object = MemoSelectView::ObjectOf(source);
    if (!object || !target)
        return;
    // Moved to the folder it is in already: nothing to do.
    if (move && source->parent() == target)
        return;
    // The operations work on the selected folder, as paste does; choosing the drop
    // target is not a move of the user's selection, so it asks nothing and loads nothing.
    QTreeWidgetItem* previous = m_view.currentItem();
    m_view.SelectQuietly(target);
    // Cancelled at the save question: nothing changed, so the selection goes back (in two
    // panes it is the open note).
    if (!m_view.TransferItem(object, move) && GetLastError() == ERROR_CANCELLED)
        m_view.SelectQuietly(previous);
    m_view.UpdateMenuStates();
}

void TreeDragDrop::CopyFilesInto(QTreeWidgetItem* target, const QStringList& files)
{
    std::u16string uriText;
    NoteURI folder;
    if (!m_view.GetURI(target, uriText) || !folder.Init(uriText))
        return;
    // One file that fails does not stop the rest: the names are gathered, and at most two messages
    // follow the loop.
    QStringList kept;
    QStringList failed;
    for (const QString& file : files) {
        QString name = QFileInfo(file).fileName();
        if (m_view.Store().CopyFileInto(
                FromHostPath(QFile::encodeName(file).toStdString()), folder, FromQString(name)))
            continue;
        // A name already taken in the folder is reported as a warning, apart from real failures.
        // The error is read straight after the copy, before another call can replace it.
        if (GetLastError() == ERROR_FILE_EXISTS)
            kept.append(name);
        else
            failed.append(name);
    }
    // Show what arrived: the folder is read again from its files.
    m_view.CollapseItem(target);
    m_view.ExpandItem(target);
    if (!kept.isEmpty()) {
        QString text
            = MessageText(kMsgNotCopiedSameName) + QLatin1Char('\n') + kept.join(QLatin1Char('\n'));
        ShowMessageBox(ToOwner(&m_view), FromQString(text), u"Vellu", MB_ICONWARNING);
    }
    if (!failed.isEmpty()) {
        QString text
            = MessageText(kMsgCouldNotCopy) + QLatin1Char('\n') + failed.join(QLatin1Char('\n'));
        ShowMessageBox(ToOwner(&m_view), FromQString(text), u"ERROR", MB_ICONERROR);
    }
}
