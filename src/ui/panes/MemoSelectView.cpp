// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/MemoSelectView.h"
#include "ui/common/Notices.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "store/MemoNote.h"
#include "store/NoCaseCompare.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/URIIterator.h"
#include "ui/common/CommandIds.h"
#include "ui/common/InternalLog.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectViewCallback.h"
#include "ui/panes/ShownNote.h"
#include "ui/panes/TreeCommands.h"
#include "ui/panes/TreeDiskWatch.h"
#include "ui/panes/TreeDragDrop.h"
#include "ui/panes/TreeImages.h"
#include "ui/panes/TreeNode.h"
#include "ui/panes/TreeViewItem.h"
#include "ui/panes/TreeViewVirtualFolder.h"
#include "ui/panes/VetoSelectionModel.h"

namespace {

// Ties between children of equal item order are settled by this. Labels that differ only in case
// compare equal, so InsertNode puts a new one behind those already there.
int CompareNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// In-place label editing: refused by the item's rename rule, committed through Rename.
class LabelDelegate : public QStyledItemDelegate
{
public:
    // The view is also the parent: setItemDelegate does not take ownership, so the parent link is
    // what frees the delegate.
    explicit LabelDelegate(MemoSelectView& view)
        : QStyledItemDelegate(&view)
        , m_view(view)
    { }

    // A null return means that no editor opens, which is how a label that may not be renamed is
    // refused.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_view.itemFromIndex(index);
        if (!m_view.CanEditLabel(item))
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName(QStringLiteral("LabelEditor"));
        // The editor carries its own index, as a persistent one, so it still names the right row
        // after rows are inserted or removed around it.
        editor->setProperty(
            MemoSelectView::kLabelIndexProperty, QVariant::fromValue(QPersistentModelIndex(index)));
        return editor;
    }
    // Writes nothing into the model itself: the typed text goes to FinishLabelEdit, either at once
    // or through the event queue.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        if (!m_view.ChangingCurrent()) {
            m_view.FinishLabelEdit(QPersistentModelIndex(index), line->text());
            return;
        }
        // The edit ends as the current item changes (an editor the view's own step ends,
        // one currentChanged could not see): a folder's rename reads the folder again and
        // would free the item becoming current; it runs once the change is over.
        QPersistentModelIndex edited(index);
        // The text is copied now because the editor may be gone when the queued call runs. The
        // persistent index turns invalid if its row is removed first, and the call is dropped if
        // the view itself is destroyed.
        QString text = line->text();
        MemoSelectView* view = &m_view;
        QMetaObject::invokeMethod(
            view, [view, edited, text] { view->FinishLabelEdit(edited, text); },
            Qt::QueuedConnection);
    }

private:
    MemoSelectView& m_view;
};

} // namespace

MemoSelectView::MemoSelectView(QWidget* parent, Repository& repository, const Property& settings)
    : QTreeWidget(parent)
    , m_repository(repository)
    , m_settings(settings)
{
    setObjectName(QString::number(kControlId));
    setWindowTitle(QStringLiteral("MemoSelect"));
    setAccessibleName(MessageText(kMsgNoteTreeName));
    setHeaderHidden(true);
    // Hidden, yet still announced: named as the tree rather than "1".
    setHeaderLabels({ accessibleName() });
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setExpandsOnDoubleClick(true);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    // The label column is sized from the rows on the screen only: measuring every row
    // of a 10,000-note folder on each change would make expanding it slow.
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(false);
    header()->setResizeContentsPrecision(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new LabelDelegate(*this));
    m_dragDrop = std::make_unique<TreeDragDrop>(*this);
    m_commands = std::make_unique<TreeCommands>(*this);
    // setSelectionModel leaves the previous model alive, so it is deleted by hand, and only once
    // the new one is in place. Connections to selectionModel() must be made after this swap, or
    // they would go away with the old model.
    QItemSelectionModel* old = selectionModel();
    setSelectionModel(new VetoSelectionModel(model(), *this));
    delete old;
    // A single shot of zero length gathers a burst of row changes: each start() restarts the
    // pending timer, so a folder that adds many rows is fitted once, when control is back in the
    // event loop.
    m_fitTimer.setSingleShot(true);
    m_fitTimer.setInterval(0);
    connect(&m_fitTimer, &QTimer::timeout, this, [this] { FitLabelColumn(true); });
    m_diskWatch = std::make_unique<TreeDiskWatch>(*this);
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { m_fitTimer.start(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { m_fitTimer.start(); });
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { m_fitTimer.start(); });
    connect(
        verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FitLabelColumn(false); });
    connect(this, &QTreeWidget::itemExpanded, this, &MemoSelectView::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &MemoSelectView::OnItemCollapsed);
    // The replaced selection model took QTreeWidget's own current-item signal with it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current, const QModelIndex&) {
            OnCurrentChanged(itemFromIndex(current));
        });
    hide();
}

MemoSelectView::~MemoSelectView()
{
    // No re-read may run over items that are going.
    m_diskWatch.reset();
    // Raised and not lowered again: while the items go, a change of the current item neither asks
    // about saving nor loads a note.
    ++m_quietSelection;
    m_destroying = true;
    // The items are freed here, while the members of this class still exist. The base destructor
    // would free them only after those members are gone.
    DeleteAllItem();
}

bool MemoSelectView::IsTwoPane() const
{
    return m_host && m_host->TwoPaneMode();
}

// Null for a null item, for an item that is not a TreeNode and for a placeholder. Callers rely on
// the last case to recognise a folder that has not been read.
TreeViewItem* MemoSelectView::ObjectOf(const QTreeWidgetItem* item)
{
    const auto* node = dynamic_cast<const TreeNode*>(item);
    return node ? node->Object() : nullptr;
}

QTreeWidgetItem* MemoSelectView::Selected() const
{
    return currentItem();
}

// Changes the current item on behalf of the program: OnCurrentChanged then updates the menu states
// but loads no note. The former cause is put back afterwards, so a call nested in another one
// keeps the outer cause. OnSelChanging does not look at the cause and may still ask about saving;
// SelectQuietly avoids that too.
void MemoSelectView::SelectItem(QTreeWidgetItem* item)
{
    Cause saved = m_cause;
    m_cause = Cause::Program;
    if (item)
        setCurrentItem(item);
    else
        setCurrentItem(nullptr);
    m_cause = saved;
}

// m_quietSelection is a counter, not a flag, so quiet sections can nest and the outer one stays
// quiet when the inner one ends. Each increment needs its decrement on every way out.
void MemoSelectView::SelectQuietly(QTreeWidgetItem* item)
{
    ++m_quietSelection;
    SelectItem(item);
    --m_quietSelection;
}

// A child without an object stands for contents not read yet. It gives a closed container its
// expand button, and "exactly one child, without an object" is the test for unread used elsewhere.
// It is added directly because the sorted path of InsertNode needs a node with an object.
void MemoSelectView::AddPlaceholder(QTreeWidgetItem* item)
{
    item->addChild(new TreeNode(nullptr));
}

// Clears the mark if it lies on the item or anywhere beneath it. The walk goes up from the marked
// item, so it costs the depth of the tree and not the size of the subtree. It has to run before
// the items are freed, since m_marked does not keep its object alive.
void MemoSelectView::ForgetMarkBelow(QTreeWidgetItem* item)
{
    if (!m_marked)
        return;
    for (QTreeWidgetItem* at = m_marked->ViewItem(); at; at = at->parent()) {
        if (at == item) {
            m_marked = nullptr;
            return;
        }
    }
}

void MemoSelectView::DeleteChildren(QTreeWidgetItem* item)
{
    if (item->childCount() == 0)
        return;
    // Removing the current item makes Qt choose another one; that change must not ask about saving
    // or load a note.
    ++m_quietSelection;
    for (int i = 0; i < item->childCount(); ++i)
        ForgetMarkBelow(item->child(i));
    // Taken off the tree in one step (one notification for the view), then freed: a
    // detached item takes its own children and their objects with it.
    QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
    --m_quietSelection;
}

// Makes the column as wide as the widest label on the screen, but at least as wide as the
// viewport. With a label of 300 pixels, a viewport of 200 and a present width of 400, the result
// is 300 when shrinking is allowed and 400 when it is not. Scrolling passes false, so the width
// does not jump back and forth as long labels come and go.
void MemoSelectView::FitLabelColumn(bool allowShrink)
{
    if (columnCount() == 0)
        return;
    int wanted = std::max(sizeHintForColumn(0), viewport()->width());
    if (!allowShrink)
        wanted = std::max(wanted, columnWidth(0));
    // An unchanged width is not set again, so a fit that changes nothing triggers no further
    // layout.
    if (wanted != columnWidth(0))
        setColumnWidth(0, wanted);
}

void MemoSelectView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    FitLabelColumn(true);
}

void MemoSelectView::SetTopMargin(int pixels)
{
    m_topMargin = pixels;
    updateGeometries();
}

// The base version may set the viewport margins anew, so ours follow it. A zero margin is still
// written while the present top margin is not zero, which lets SetTopMargin(0) take back an
// earlier one.
void MemoSelectView::updateGeometries()
{
    QTreeWidget::updateGeometries();
    // The view sets its margins for its (hidden) header; the top margin comes on top.
    if (m_topMargin > 0 || viewportMargins().top() != 0)
        setViewportMargins(0, m_topMargin, 0, 0);
}

// Frees the item with all that is below it. Pointers kept to it (the mark and the two roots) are
// cleared before the delete; a further member that points at items would have to be cleared here
// as well. Deleting a QTreeWidgetItem also takes it out of its tree.
void MemoSelectView::DeleteItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    ++m_quietSelection;
    DeleteChildren(item);
    ForgetMarkBelow(item);
    if (item == m_root)
        m_root = nullptr;
    if (item == m_virtualRoot)
        m_virtualRoot = nullptr;
    delete item;
    --m_quietSelection;
}

void MemoSelectView::DeleteAllItem()
{
    ++m_quietSelection;
    // Deleting the first item moves the next one to index 0, so the loop ends when none is left.
    while (topLevelItemCount() > 0)
        DeleteItem(topLevelItem(0));
    m_marked = nullptr;
    m_root = nullptr;
    m_virtualRoot = nullptr;
    --m_quietSelection;
}

// Starts the tree afresh. The folder root is opened, and so read, at once; the search root stays
// closed with its placeholder and is read when it is first opened.
void MemoSelectView::InitTree(VFManager* vfManager)
{
    DeleteAllItem();
    m_vfManager = vfManager;
    m_root
        = InsertItem(nullptr, MessageView(kMsgRoot), std::make_unique<TreeViewFolderItem>(), true);
    ExpandItem(m_root);
    m_virtualRoot = InsertItem(nullptr, MessageView(kMsgSearchResult),
        std::make_unique<TreeViewVirtualFolderRoot>(vfManager), true);
}

// Puts a node in its place in one of three ways. Without a parent it goes to the end of the top
// level. With `direct` it goes to the end of its parent, so the caller supplies the order; if that
// parent is just being read, the node only waits in m_batch and has no parent until OnItemExpanded
// adds the batch. Otherwise it is sorted in, which requires a node that has an object.
QTreeWidgetItem* MemoSelectView::InsertNode(
    QTreeWidgetItem* parent, QTreeWidgetItem* node, bool direct)
{
    if (!parent) {
        addTopLevelItem(node);
        return node;
    }
    if (direct) {
        // While a container is being read its children are added in one go.
        if (parent == m_batchParent)
            m_batch.append(node);
        else
            parent->addChild(node);
        return node;
    }
    // Sorted by item order first, then by label, into children taken to be sorted already. With
    // children b and D of order 10 and a of order 20, a new C of order 10 passes b, stops at D and
    // gets position 1. If nothing sorts behind it, it goes last.
    int order = ObjectOf(node)->ItemOrder();
    QString label = node->text(0);
    int position = parent->childCount();
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        TreeViewItem* object = ObjectOf(child);
        // A child without an object counts as the highest order, so a new item lands in front of a
        // placeholder unless it has that order itself.
        int childOrder = object ? object->ItemOrder() : INT_MAX;
        if (childOrder > order
            || (childOrder == order && CompareNoCase(child->text(0), label) > 0)) {
            position = i;
            break;
        }
    }
    parent->insertChild(position, node);
    return node;
}

// Returns null, with nothing added to the tree, if the URI cannot be parsed or the object does not
// take it. Unlike InsertItem it adds no placeholder, as a note has nothing to expand.
QTreeWidgetItem* MemoSelectView::InsertFile(QTreeWidgetItem* parent, std::u16string_view uri,
    std::u16string_view label, bool direct, bool link)
{
    NoteURI noteUri;
    if (!noteUri.Init(uri))
        return nullptr;
    // The note's class, and so its picture, follows from the URI's extension.
    int picture = noteUri.IsEncrypted() ? image::CryptedNote : image::Note;
    std::unique_ptr<TreeViewFileItem> object
        = link ? std::make_unique<TreeViewFileLink>() : std::make_unique<TreeViewFileItem>();
    // The URI is moved away here, which is why the picture was chosen from it beforehand.
    if (!object->SetURI(m_repository, std::move(noteUri)))
        return nullptr;
    auto* node = new TreeNode(std::move(object));
    node->setText(0, ToQString(label));
    node->SetPicture(picture);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return InsertNode(parent, node, direct);
}

QTreeWidgetItem* MemoSelectView::InsertItem(QTreeWidgetItem* parent, std::u16string_view label,
    std::unique_ptr<TreeViewItem> object, bool direct)
{
    // The node takes over the object; the plain pointer stays usable for the icon because the node
    // keeps the object alive.
    TreeViewItem* raw = object.get();
    auto* node = new TreeNode(std::move(object));
    node->setText(0, ToQString(label));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    InsertNode(parent, node, direct);
    node->SetPicture(raw->GetIcon(*this, icon::FirstDisplay));
    AddPlaceholder(node);
    return node;
}

// An open container gets the new item at its sorted place. A closed one is expanded instead, and
// that reads its contents again and replaces its children, so the folder appears there only if the
// reading finds it.
void MemoSelectView::CreateNewFolder(QTreeWidgetItem* container, std::u16string_view name)
{
    if (!container)
        return;
    // Looked up before the insertion below, which would change the number of children.
    bool unread = container->childCount() == 1 && !ObjectOf(container->child(0));
    if (container->isExpanded() || container->childCount() == 0)
        InsertItem(container, name, std::make_unique<TreeViewFolderItem>(), false);
    if (!container->isExpanded() || unread)
        ExpandItem(container);
}

void MemoSelectView::FollowLinks(
    std::u16string_view oldUri, const NoteURI& newUri, std::u16string_view label)
{
    // An explicit stack of items still to be visited replaces recursion. Whatever is not a link is
    // pushed and searched in turn; a placeholder is pushed too, but has no children. Folders not
    // read yet need no update, since opening them reads their links anew. A relabelled link keeps
    // its position.
    std::vector<QTreeWidgetItem*> open;
    if (m_virtualRoot)
        open.push_back(m_virtualRoot);
    while (!open.empty()) {
        QTreeWidgetItem* at = open.back();
        open.pop_back();
        for (int i = 0; i < at->childCount(); ++i) {
            QTreeWidgetItem* child = at->child(i);
            auto* link = dynamic_cast<TreeViewFileLink*>(ObjectOf(child));
            if (link && link->GetURI().IsSameItem(oldUri) && link->SetURI(m_repository, newUri))
                child->setText(0, ToQString(label));
            else if (!link)
                open.push_back(child);
        }
    }
}

bool MemoSelectView::UpdateHeadline(
    std::u16string_view oldUri, std::u16string_view newUri, std::u16string_view label)
{
    // A virtual folder's links to the note follow it: they would name a file that is
    // gone (and one of them may be the selection, when the note's own item is not read).
    NoteURI followed;
    if (followed.Init(newUri))
        FollowLinks(oldUri, followed, label);
    // A note without an item in the tree counts as success, as there is nothing left to update.
    // False is returned only when an address cannot be parsed or the item does not take the new
    // one.
    QTreeWidgetItem* item = GetItemFromURI(oldUri);
    if (!item)
        return true;
    NoteURI a;
    if (!a.Init(oldUri))
        return false;
    if (oldUri != newUri) {
        // The item stays (callers up the stack may hold its object, and a mark stays on
        // it); it takes the new address and label and moves to its sorted place.
        auto* file = dynamic_cast<TreeViewFileItem*>(ObjectOf(item));
        NoteURI fresh;
        if (!file || !fresh.Init(newUri) || !file->SetURI(m_repository, fresh))
            return false;
        QTreeWidgetItem* parent = item->parent();
        ++m_quietSelection;
        // With no current item, taking the node out below cannot make the view move the selection
        // to a neighbour.
        SelectItem(nullptr);
        if (parent) {
            // Taken out before the label changes: the sorted insertion compares labels, and the
            // item must not be among the children it is compared with.
            parent->takeChild(parent->indexOfChild(item));
            item->setText(0, ToQString(label));
            InsertNode(parent, item, false);
        }
        --m_quietSelection;
    }
    ++m_quietSelection;
    // Quiet, because the selection only returns to the renamed note: nothing has to be saved or
    // loaded for it.
    SelectItem(item);
    --m_quietSelection;
    scrollToItem(item);
    return true;
}

// Gives the object a new node, with a new label, picture and sorted place, while the object itself
// survives, so the caller's reference stays valid. Children are dropped, and a container comes
// back closed and unread. False means that the object has no node in the tree.
bool MemoSelectView::UpdateItemStatusNotify(TreeViewItem& object, std::u16string_view label)
{
    auto* node = dynamic_cast<TreeNode*>(object.ViewItem());
    if (!node)
        return false;
    // Read while the old node still exists; the new node goes under the same parent.
    QTreeWidgetItem* parent = node->parent();
    ++m_quietSelection;
    // The object must leave the node before the delete below, or it would be destroyed along with
    // it.
    std::unique_ptr<TreeViewItem> owned = node->Release();
    bool wasMarked = m_marked == &object;
    DeleteChildren(node);
    delete node;
    auto* fresh = new TreeNode(std::move(owned));
    fresh->setText(0, ToQString(label));
    fresh->setFlags(fresh->flags() | Qt::ItemIsEditable);
    fresh->SetPicture(object.GetIcon(*this, 0));
    InsertNode(parent, fresh, parent == nullptr);
    if (object.IsContainer())
        AddPlaceholder(fresh);
    if (wasMarked)
        m_marked = &object;
    SelectItem(fresh);
    --m_quietSelection;
    return true;
}

void MemoSelectView::UpdateIcon(QTreeWidgetItem* item, uint32_t flags)
{
    // A non-null object proves that the item is a TreeNode, which the static cast relies on.
    if (TreeViewItem* object = ObjectOf(item))
        static_cast<TreeNode*>(item)->SetPicture(object->GetIcon(*this, flags));
}

void MemoSelectView::CollapseVirtualRoot()
{
    if (m_virtualRoot && m_virtualRoot->isExpanded())
        CollapseItem(m_virtualRoot);
}

bool MemoSelectView::InsertVirtualFolder()
{
    // False until InitTree has run with a folder manager. The cast below holds because InitTree
    // gives the search root an object of exactly that type.
    if (!m_virtualRoot || !m_vfManager)
        return false;
    auto* root = static_cast<TreeViewVirtualFolderRoot*>(ObjectOf(m_virtualRoot));
    if (m_virtualRoot->isExpanded())
        return root->ExpandLatest(*this);
    ExpandItem(m_virtualRoot);
    return true;
}

// ---- expansion ----

void MemoSelectView::ExpandItem(QTreeWidgetItem* item, bool keepOpenWhenEmpty)
{
    if (!item)
        return;
    if (item->isExpanded()) {
        // An explicit expansion of an open item reads nothing again.
        return;
    }
    item->setExpanded(true); // runs OnItemExpanded
    // CollapseWhenEmpty sets this member during setExpanded when the reading found nothing. With
    // keepOpenWhenEmpty the folder stays open only until the queued call runs, which gives the
    // caller the chance to add a first item.
    if (m_emptyAfterExpand == item) {
        m_emptyAfterExpand = nullptr;
        if (!keepOpenWhenEmpty)
            item->setExpanded(false);
    }
}

void MemoSelectView::CollapseWhenEmpty(QTreeWidgetItem* item)
{
    // ExpandItem closes it as soon as the expansion is over; an expansion by the view
    // itself (a click on the button) gets a queued close. A note added meanwhile keeps
    // the folder open.
    m_emptyAfterExpand = item;
    // The item may be deleted before the queued call runs; the persistent index then yields null
    // rather than a stale pointer.
    QPersistentModelIndex index = indexFromItem(item);
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            QTreeWidgetItem* empty = itemFromIndex(index);
            if (m_emptyAfterExpand == empty)
                m_emptyAfterExpand = nullptr;
            if (empty && empty->isExpanded() && empty->childCount() == 0)
                empty->setExpanded(false);
        },
        Qt::QueuedConnection);
}

// Afterwards the item is closed and unread, whatever state it was in. For an open item
// OnItemCollapsed does that work; a closed one sends no signal, so the same steps are done here.
void MemoSelectView::CollapseItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->isExpanded()) {
        item->setExpanded(false); // runs OnItemCollapsed
        return;
    }
    // Already closed: make sure it is unread again.
    bool unread = item->childCount() == 1 && !ObjectOf(item->child(0));
    // Real children left in a closed item are dropped, and an item with no children at all gets
    // its placeholder back.
    if (!unread) {
        DeleteChildren(item);
        AddPlaceholder(item);
    }
    UpdateIcon(item, icon::Collapsing);
}

void MemoSelectView::OnItemExpanded(QTreeWidgetItem* item)
{
    // An expansion that happens while another is being read is not filled, so it cannot disturb
    // the batch being collected.
    if (m_expanding)
        return;
    ++m_expanding;
    // All present children are about to be freed. If the current item is one of them or lies
    // deeper, the selection first moves to the folder itself, so the view does not pick a
    // substitute on its own.
    QTreeWidgetItem* keep = currentItem();
    bool selectionInside = false;
    for (QTreeWidgetItem* at = keep; at; at = at->parent())
        if (at->parent() == item)
            selectionInside = true;
    if (selectionInside)
        SelectItem(item);
    // Clears the placeholder or older children: contents are read anew on every opening, not kept
    // from the last one.
    DeleteChildren(item);
    UpdateIcon(item, icon::Expanding);
    TreeViewItem* object = ObjectOf(item);
    if (object && object->IsContainer()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QTreeWidgetItem* outerParent = m_batchParent;
        QList<QTreeWidgetItem*> outerBatch;
        outerBatch.swap(m_batch);
        // From here on, direct insertions under this item gather in m_batch. They are added
        // together below, so the view handles one insertion instead of one for each row.
        m_batchParent = item;
        auto* folder = static_cast<TreeViewFolderItem*>(object);
        (void)folder->Expand(*this);
        QList<QTreeWidgetItem*> batch;
        batch.swap(m_batch);
        // The batch state is put back before the children are added, so later insertions go
        // straight into the tree again.
        m_batchParent = outerParent;
        m_batch.swap(outerBatch);
        item->addChildren(batch);
        QApplication::restoreOverrideCursor();
        // Reported after the wait cursor is gone and the batch is in the tree, so the message
        // shows a normal pointer and whatever was listed before the failure remains.
        if (folder->ListingError() != ERROR_SUCCESS)
            ShowUnlistedFolder(item, folder->ListingError());
        if (item->childCount() == 0) {
            // An empty folder closes again (and is read anew when next opened), but not
            // from inside the view's own expansion: collapsing there leaves the view
            // holding rows it has already dropped (a crash on the next selection).
            CollapseWhenEmpty(item);
            // This early way out has to lower the counter as well, or no folder would be filled
            // from then on.
            --m_expanding;
            return;
        }
        FitLabelColumn(true);
    } else if (object) {
        qCWarning(lcInternal) << "expanding a tree item that holds no items:" << item->text(0);
    }
    --m_expanding;
    m_diskWatch->Schedule();
}

void MemoSelectView::ShowUnlistedFolder(QTreeWidgetItem* item, ErrorCode error)
{
    // The folder as the tree names it, as vellu-cli reports the same failure.
    std::u16string path = PathOf(item);
    std::replace(path.begin(), path.end(), u'\\', u'/');
    std::u16string text(MessageView(kMsgCantOpenMemo));
    // What failed and why, in the system's words.
    text += u"\n" + path + u": " + FromQString(QString::fromStdString(ErrorReason(error)));
    ShowMessageBox(ToOwner(this), text, u"ERROR", MB_ICONERROR);
}

void MemoSelectView::OnItemCollapsed(QTreeWidgetItem* item)
{
    // A current item somewhere below the closing folder is about to be freed, so the folder
    // becomes current instead. The loop starts at the parent: if the folder itself is current,
    // nothing changes. The step is quiet, so closing a folder asks nothing and loads nothing.
    QTreeWidgetItem* keep = currentItem();
    for (QTreeWidgetItem* at = keep ? keep->parent() : nullptr; at; at = at->parent())
        if (at == item) {
            ++m_quietSelection;
            SelectItem(item);
            --m_quietSelection;
            break;
        }
    // A closed folder keeps only a placeholder, so the next opening reads it again.
    DeleteChildren(item);
    AddPlaceholder(item);
    UpdateIcon(item, icon::Collapsing);
    m_diskWatch->Schedule();
}

void MemoSelectView::Toggle(QTreeWidgetItem* item)
{
    if (item->isExpanded())
        CollapseItem(item);
    else
        ExpandItem(item);
}

// ---- selection ----

bool MemoSelectView::OnSelChanging()
{
    // True lets the selection change go ahead. Quiet steps pass without a question, as does any
    // change outside two-pane mode.
    if (m_quietSelection || !m_host || !IsTwoPane())
        return true;
    return AskBeforeLeavingNote();
}

// True if the note may be left. A failed save or a Cancel keeps the selection where it is; after a
// No the shown note is cleared before going on. The caller must have checked that there is a host.
bool MemoSelectView::AskBeforeLeavingNote()
{
    int answer = 0;
    if (!m_host->SaveIfModified(&answer, false)) {
        // Fetched before anything else, since later calls may overwrite the last error.
        ErrorCode error = GetLastError();
        ShowNotices(ToOwner(m_host->Owner()));
        std::u16string text = FromQString(FailureText(kMsgSaveFailed, error));
        ShowMessageBox(ToOwner(m_host->Owner()), text, u"ERROR", MB_ICONERROR);
        return false;
    }
    if (answer == MemoSelectViewCallback::kAnswerCancel)
        return false;
    if (answer == MemoSelectViewCallback::kAnswerNo)
        m_host->NoteShown().Clear();
    return true;
}

void MemoSelectView::OnCurrentChanged(QTreeWidgetItem* current)
{
    if (m_quietSelection || !m_host)
        return;
    // With no current item, or on a placeholder, nothing is loaded and the menu states stay as
    // they are.
    TreeViewItem* object = ObjectOf(current);
    if (!object)
        return;
    UpdateMenuStates();
    // Only a move that the program did not make loads a note, and only with two panes. The host is
    // told of the move before the loading starts.
    if (IsTwoPane() && m_cause != Cause::Program) {
        m_host->SetSelectionMoved(true);
        object->LoadMemo(*this, false);
    }
}

void MemoSelectView::UpdateMenuStates()
{
    if (!m_host)
        return;

    QTreeWidgetItem* item = Selected();
    TreeViewItem* object = ObjectOf(item);
    // Without an object to ask, the commands that act on an item are switched off; those for new
    // items and the quick filter keep their last state.
    if (!object) {
        for (CommandId id : { cmd::Delete, cmd::Rename, cmd::Encrypt, cmd::Decrypt, cmd::Cut,
                 cmd::Copy, cmd::Paste })
            m_host->EnableCommand(id, false);
        return;
    }
    static const std::pair<CommandId, uint32_t> rules[] = {
        { cmd::Delete, op::Delete },
        { cmd::Rename, op::Rename },
        { cmd::Encrypt, op::Encrypt },
        { cmd::Decrypt, op::Decrypt },
        { cmd::NewMemo, op::NewMemo },
        { cmd::NewFolder, op::NewFolder },
        { cmd::Cut, op::Cut },
        { cmd::Copy, op::Copy },
        { cmd::Paste, op::Paste },
        { cmd::QuickFilter, op::FindInFolder },
    };
    // Each command follows the answer of the selected object, so a further command that depends on
    // the selection needs its row in the table.
    for (const auto& [id, operation] : rules)
        m_host->EnableCommand(id, object->IsOperationEnabled(*this, operation));
}

// Uses the host unchecked; focusInEvent calls it only when there is one.
void MemoSelectView::OnGetFocus()
{
    m_host->ActivatePane(kTreePane);
    UpdateMenuStates();
}

void MemoSelectView::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    if (m_host && IsTwoPane())
        OnGetFocus();
}

// ---- drag and drop ----

std::unique_ptr<QMimeData> MemoSelectView::DragData(QTreeWidgetItem* item) const
{
    return m_dragDrop->DragData(item);
}

void MemoSelectView::SetDragRunner(std::function<void(QDrag& drag)> runner)
{
    m_dragDrop->SetDragRunner(std::move(runner));
}

void MemoSelectView::DropItem(QTreeWidgetItem* source, QTreeWidgetItem* target, bool move)
{
    m_dragDrop->DropItem(source, target, move);
}

void MemoSelectView::CopyFilesInto(QTreeWidgetItem* target, const QStringList& files)
{
    m_dragDrop->CopyFilesInto(target, files);
}

void MemoSelectView::mouseMoveEvent(QMouseEvent* event)
{
    // The base view would move the selection to every row the pointer crosses (a save
    // question and, in two panes, a note loaded for each); a held button only drags.
    if (event->buttons() & Qt::LeftButton)
        m_dragDrop->MouseMove(event);
    else
        QTreeWidget::mouseMoveEvent(event);
}

// The base version is left out, so TreeDragDrop alone handles the entering drag.
void MemoSelectView::dragEnterEvent(QDragEnterEvent* event)
{
    m_dragDrop->DragEnter(event);
}

void MemoSelectView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base view scrolls near the edges and opens the folder under the pointer.
    QTreeWidget::dragMoveEvent(event);
    // Comes after the base view, which accepts or ignores the event by its own rules, so that what
    // DragMove decides stands.
    m_dragDrop->DragMove(event);
}

// The base version is not called: it would move or insert rows in the widget by itself, while here
// the drop is left to TreeDragDrop.
void MemoSelectView::dropEvent(QDropEvent* event)
{
    m_dragDrop->Drop(event);
}
