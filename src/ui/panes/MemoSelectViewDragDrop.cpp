// SPDX-License-Identifier: GPL-3.0-or-later
// Drag and drop in the tree: a note or folder dragged onto a folder moves there (copied
// with Ctrl) through the same operations as cut, copy and paste, with their checks and
// messages; note files dropped from a file manager are copied into the folder, never over
// a note that is already there.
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

bool IsNoteFileName(const QString& name)
{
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

void MemoSelectView::InitDragDrop()
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // A folder held under the pointer opens, so that a drop can reach deeper folders.
    setAutoExpandDelay(800);
}

void MemoSelectView::RememberPress(QMouseEvent* event)
{
    m_dragCandidate.clear();
    if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::AltModifier))
        return;
    m_pressPosition = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(m_pressPosition);
    TreeViewItem* object = ObjectOf(item);
    std::u16string uri;
    if (object && DragActionsFor(item) != Qt::IgnoreAction && GetURI(item, uri))
        m_dragCandidate = uri;
}

Qt::DropActions MemoSelectView::DragActionsFor(QTreeWidgetItem* item)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return Qt::IgnoreAction;
    Qt::DropActions actions = Qt::IgnoreAction;
    if (object->IsOperationEnabled(*this, op::Cut))
        actions |= Qt::MoveAction;
    if (object->IsOperationEnabled(*this, op::Copy))
        actions |= Qt::CopyAction;
    return actions;
}

void MemoSelectView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // The base view would move the selection to every row the pointer crosses (a save
    // question and, in two panes, a note loaded for each); a held button only drags.
    if (m_dragCandidate.empty()
        || (event->position().toPoint() - m_pressPosition).manhattanLength()
            < QApplication::startDragDistance())
        return;
    std::u16string uri = std::move(m_dragCandidate);
    m_dragCandidate.clear();
    QTreeWidgetItem* item = GetItemFromURI(uri);
    if (!item)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData(item).release());
    drag->setPixmap(item->icon(0).pixmap(iconSize()));
    Qt::DropActions actions = DragActionsFor(item);
    Qt::DropAction preferred = actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction;
    if (m_dragRunner)
        m_dragRunner(*drag);
    else
        drag->exec(actions, preferred);
}

std::unique_ptr<QMimeData> MemoSelectView::DragData(QTreeWidgetItem* item) const
{
    auto mime = std::make_unique<QMimeData>();
    std::u16string uri;
    if (GetURI(item, uri))
        mime->setData(QString::fromLatin1(kItemMimeType), ToQString(uri).toUtf8());
    mime->setText(item->text(0));
    return mime;
}

QTreeWidgetItem* MemoSelectView::DropTarget(const QPoint& position, const QMimeData* mime,
    Qt::KeyboardModifiers modifiers, Qt::DropAction& action)
{
    QTreeWidgetItem* target = itemAt(position);
    TreeViewItem* object = ObjectOf(target);
    if (!object || !object->IsContainer() || !object->IsOperationEnabled(*this, op::Paste))
        return nullptr;
    if (mime->hasFormat(QString::fromLatin1(kItemMimeType))) {
        QTreeWidgetItem* source = GetItemFromURI(
            FromQString(QString::fromUtf8(mime->data(QString::fromLatin1(kItemMimeType)))));
        Qt::DropActions actions = DragActionsFor(source);
        bool copy = (modifiers & Qt::ControlModifier) || !(actions & Qt::MoveAction);
        action = copy ? Qt::CopyAction : Qt::MoveAction;
        if (!(actions & action))
            return nullptr;
        return target;
    }
    if (DroppedNoteFiles(mime).isEmpty())
        return nullptr;
    action = Qt::CopyAction;
    return target;
}

void MemoSelectView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(QString::fromLatin1(kItemMimeType)) || !DroppedNoteFiles(mime).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MemoSelectView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base view scrolls near the edges and opens the folder under the pointer.
    QTreeWidget::dragMoveEvent(event);
    Qt::DropAction action = Qt::IgnoreAction;
    if (DropTarget(event->position().toPoint(), event->mimeData(), event->modifiers(), action)) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

void MemoSelectView::dropEvent(QDropEvent* event)
{
    Qt::DropAction action = Qt::IgnoreAction;
    const QMimeData* mime = event->mimeData();
    QTreeWidgetItem* target
        = DropTarget(event->position().toPoint(), mime, event->modifiers(), action);
    if (!target) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    if (mime->hasFormat(QString::fromLatin1(kItemMimeType))) {
        QTreeWidgetItem* source = GetItemFromURI(
            FromQString(QString::fromUtf8(mime->data(QString::fromLatin1(kItemMimeType)))));
        DropItem(source, target, action == Qt::MoveAction);
    } else {
        CopyFilesInto(target, DroppedNoteFiles(mime));
    }
}

void MemoSelectView::DropItem(QTreeWidgetItem* source, QTreeWidgetItem* target, bool move)
{
    TreeViewItem* object = ObjectOf(source);
    if (!object || !target)
        return;
    // Moved to the folder it is in already: nothing to do.
    if (move && source->parent() == target)
        return;
    // The operations work on the selected folder, as paste does; choosing the drop
    // target is not a move of the user's selection, so it asks nothing and loads nothing.
    QTreeWidgetItem* previous = currentItem();
    ++m_quietSelection;
    SelectItem(target);
    --m_quietSelection;
    // Cancelled at the save question: nothing changed, so the selection goes back (in two
    // panes it is the open note).
    if (!TransferItem(object, move) && GetLastError() == ERROR_CANCELLED) {
        ++m_quietSelection;
        SelectItem(previous);
        --m_quietSelection;
    }
    UpdateMenuStates();
}

void MemoSelectView::CopyFilesInto(QTreeWidgetItem* target, const QStringList& files)
{
    std::u16string uriText;
    NoteURI folder;
    if (!GetURI(target, uriText) || !folder.Init(uriText))
        return;
    QStringList kept;
    QStringList failed;
    for (const QString& file : files) {
        QString name = QFileInfo(file).fileName();
        if (m_repository.CopyFileInto(
                FromHostPath(QFile::encodeName(file).toStdString()), folder, FromQString(name)))
            continue;
        if (GetLastError() == ERROR_FILE_EXISTS)
            kept.append(name);
        else
            failed.append(name);
    }
    // Show what arrived: the folder is read again from its files.
    CollapseItem(target);
    ExpandItem(target);
    if (!kept.isEmpty()) {
        QString text
            = MessageText(kMsgNotCopiedSameName) + QLatin1Char('\n') + kept.join(QLatin1Char('\n'));
        ShowMessageBox(ToOwner(this), FromQString(text), u"Vellu", MB_ICONWARNING);
    }
    if (!failed.isEmpty()) {
        QString text
            = MessageText(kMsgCouldNotCopy) + QLatin1Char('\n') + failed.join(QLatin1Char('\n'));
        ShowMessageBox(ToOwner(this), FromQString(text), u"ERROR", MB_ICONERROR);
    }
}
