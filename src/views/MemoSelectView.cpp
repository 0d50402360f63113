/*
 * Shows notes and folders as a tree that is read on demand: a closed container holds a placeholder
 * row, OnItemExpanded replaces it by what the object's Expand inserts, and collapsing throws the
 * rows away again. A real row is a TreeNode owning its TreeViewItem, and commands, icons and menus
 * ask that object. A selection move passes VetoSelectionModel and OnSelChanging, which may refuse
 * it, then reaches OnCurrentChanged, which loads the note in two-pane mode if a key or the mouse
 * caused the move. While m_quietSelection is above 0 the question and the load are both skipped.
 */
#include "views/MemoSelectView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "app/CommandBarManager.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/MemoManager.h"
#include "platform/LastError.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "store/MemoNote.h"
#include "store/NoCaseCompare.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/URIIterator.h"
#include "util/ui/QtText.h"
#include "views/MemoDetailsView.h"
#include "views/TreeImages.h"
#include "views/TreeViewItem.h"
#include "views/TreeViewVirtualFolder.h"

namespace {

// A tree item owning its TreeViewItem; a placeholder has none.
class TreeNode : public QTreeWidgetItem
{
public:
    // The object learns its row here, so building a node around an existing object is also how
    // that object gets a new row.
    explicit TreeNode(std::unique_ptr<TreeViewItem> object) : m_object(std::move(object))
    {
        if (m_object)
            m_object->SetViewItem(this);
    }
    ~TreeNode() override = default;
    [[nodiscard]] TreeViewItem* Object() const { return m_object.get(); }
    // Hands the object over so that it outlives the node. Its ViewItem still names the old node
    // until another TreeNode takes it.
    std::unique_ptr<TreeViewItem> Release() { return std::move(m_object); }

private:
    std::unique_ptr<TreeViewItem> m_object;
};

int CompareNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// Lets the view refuse a selection change (the save question) and tells it afterwards.
class VetoSelectionModel : public QItemSelectionModel
{
public:
    VetoSelectionModel(QAbstractItemModel* model, MemoSelectView& view)
        : QItemSelectionModel(model), m_view(view)
    {
    }

    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override
    {
        // Moving to the row that is already current asks nothing. A refusal is remembered, because
        // the view can follow this call with a separate select for the same click or key.
        if (index != currentIndex() && !m_view.OnSelChanging()) {
            m_refused = true;
            return;
        }
        m_refused = false;
        m_inSetCurrent = true;
        QItemSelectionModel::setCurrentIndex(index, command);
        m_inSetCurrent = false;
    }
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        // After a refused move the view's own selection step would select the new item.
        if (m_refused && !m_inSetCurrent && (command & Select) && !selection.contains(currentIndex()))
            return;
        QItemSelectionModel::select(selection, command);
    }
    void select(const QModelIndex& index, SelectionFlags command) override
    {
        QItemSelectionModel::select(QItemSelection(index, index), command);
    }
    // A refusal is meant for one key or click. The event handlers clear it before and after the
    // base handling, or a later, unrelated select would be dropped.
    void ClearRefusal() { m_refused = false; }

private:
    MemoSelectView& m_view;
    bool m_refused = false;
    bool m_inSetCurrent = false;
};

// In-place label editing: refused by the item's rename rule, committed through Rename.
class LabelDelegate : public QStyledItemDelegate
{
public:
    explicit LabelDelegate(MemoSelectView& view) : QStyledItemDelegate(&view), m_view(view) { }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_view.itemFromIndex(index);
        if (!m_view.CanEditLabel(item))
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName(QStringLiteral("LabelEditor"));
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = m_view.itemFromIndex(index);
        if (!line || !item)
            return;
        QString text = line->text();
        // Unchanged text ends the edit without a rename. New text reaches the model when the
        // rename reports success; otherwise the old label stays.
        if (text == item->text(0))
            return;
        if (m_view.OnEndLabelEdit(item, text))
            model->setData(index, text, Qt::EditRole);
    }

private:
    MemoSelectView& m_view;
};

} // namespace

MemoSelectView::MemoSelectView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QString::number(kControlId));
    setWindowTitle(QStringLiteral("MemoSelect"));
    setAccessibleName(QStringLiteral("MemoSelect"));
    setHeaderHidden(true);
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
    // setSelectionModel leaves the old model alive, so it is deleted here, once the view no longer
    // uses it.
    QItemSelectionModel* old = selectionModel();
    setSelectionModel(new VetoSelectionModel(model(), *this));
    delete old;
    // With interval 0 the timer fires when control is back in the event loop, and start() on a
    // running timer restarts it. A burst of 500 single inserts thus costs one measurement instead
    // of 500.
    m_fitTimer.setSingleShot(true);
    m_fitTimer.setInterval(0);
    connect(&m_fitTimer, &QTimer::timeout, this, [this] { FitLabelColumn(true); });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { m_fitTimer.start(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { m_fitTimer.start(); });
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { m_fitTimer.start(); });
    // Scrolling brings other rows into view, so the column may have to grow. It does not shrink
    // here, or the width would jump while scrolling.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FitLabelColumn(false); });
    connect(this, &QTreeWidget::itemExpanded, this, &MemoSelectView::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &MemoSelectView::OnItemCollapsed);
    // The replaced selection model took QTreeWidget's own current-item signal with it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnCurrentChanged(itemFromIndex(current)); });
    hide();
}

// Raised and not lowered again: freeing the rows moves the current item, and no save question or
// load may come of it in a view that is going away.
MemoSelectView::~MemoSelectView()
{
    ++m_quietSelection;
    DeleteAllItem();
}

MainFrame& MemoSelectView::Frame() const
{
    return m_manager->Frame();
}

bool MemoSelectView::IsTwoPane() const
{
    return m_manager && Frame().TwoPaneMode();
}

// Null for a null item, for a placeholder and for an item that is not a TreeNode. Elsewhere
// `!ObjectOf(child)` is therefore the test for a placeholder.
TreeViewItem* MemoSelectView::ObjectOf(const QTreeWidgetItem* item)
{
    const auto* node = dynamic_cast<const TreeNode*>(item);
    return node ? node->Object() : nullptr;
}

QTreeWidgetItem* MemoSelectView::Selected() const
{
    return currentItem();
}

// Marks the move as made by the program, so OnCurrentChanged loads no note. Unless
// m_quietSelection is raised the save question can still refuse it, so a caller that depends on
// the move has to compare Selected() afterwards. The old cause is put back because calls can come
// from inside a key or mouse event.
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

void MemoSelectView::AddPlaceholder(QTreeWidgetItem* item)
{
    item->addChild(new TreeNode(nullptr));
}

// m_marked points at an object owned by a row, so it must be dropped before that row is freed. The
// walk climbs from the marked row and finds `item` as the row itself or as one of its ancestors.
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
    ++m_quietSelection;
    // The mark is checked while the children are still attached, because ForgetMarkBelow climbs
    // parent links that takeChildren cuts.
    for (int i = 0; i < item->childCount(); ++i)
        ForgetMarkBelow(item->child(i));
    // Taken off the tree in one step (one notification for the view), then freed: a
    // detached item takes its own children and their objects with it.
    QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
    --m_quietSelection;
}

// The column is at least as wide as the viewport. With a row hint of 180, a viewport of 240 and a
// column now at 300, the result is 240 when shrinking is allowed and 300 when it is not.
void MemoSelectView::FitLabelColumn(bool allowShrink)
{
    if (columnCount() == 0)
        return;
    int wanted = std::max(sizeHintForColumn(0), viewport()->width());
    if (!allowShrink)
        wanted = std::max(wanted, columnWidth(0));
    if (wanted != columnWidth(0))
        setColumnWidth(0, wanted);
}

void MemoSelectView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    FitLabelColumn(true);
}

// Frees a row with all below it; null is accepted. The children go first, then the mark on the row
// itself and the root pointers, so that none of these outlives the item.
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
    while (topLevelItemCount() > 0)
        DeleteItem(topLevelItem(0));
    m_marked = nullptr;
    m_root = nullptr;
    m_virtualRoot = nullptr;
    --m_quietSelection;
}

void MemoSelectView::InitTree(VFManager* vfManager)
{
    DeleteAllItem();
    m_vfManager = vfManager;
    m_root = InsertItem(nullptr, MessageView(7), std::make_unique<TreeViewFolderItem>(), true);
    ExpandItem(m_root);
    m_virtualRoot = InsertItem(nullptr, MessageView(68),
                               std::make_unique<TreeViewVirtualFolderRoot>(vfManager), true);
}

// A null parent appends at the top level, and `direct` appends in the order of the calls.
// Otherwise the row is sorted in by ItemOrder and then by label without regard to case.
QTreeWidgetItem* MemoSelectView::InsertNode(QTreeWidgetItem* parent, QTreeWidgetItem* node, bool direct)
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
    // Sorted insertion needs an object in `node`. The row goes before the first child that ranks
    // higher, so equals end up behind those already there, and a placeholder counts as INT_MAX.
    // Order 1 with label Memo among (0, Zoo), (1, apple), (1, plan) stops at plan, index 2.
    int order = ObjectOf(node)->ItemOrder();
    QString label = node->text(0);
    int position = parent->childCount();
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        TreeViewItem* object = ObjectOf(child);
        int childOrder = object ? object->ItemOrder() : INT_MAX;
        if (childOrder > order || (childOrder == order && CompareNoCase(child->text(0), label) > 0)) {
            position = i;
            break;
        }
    }
    parent->insertChild(position, node);
    return node;
}

QTreeWidgetItem* MemoSelectView::InsertFile(QTreeWidgetItem* parent, const std::u16string& uri,
                                            std::u16string_view label, bool direct, bool link)
{
    NoteURI noteUri;
    if (!noteUri.Init(uri))
        return nullptr;
    // The note's class, and so its picture, follows from the URI's extension.
    int picture = noteUri.IsEncrypted() ? image::CryptedNote : image::Note;
    std::unique_ptr<TreeViewFileItem> object =
        link ? std::make_unique<TreeViewFileLink>() : std::make_unique<TreeViewFileItem>();
    if (!object->SetURI(noteUri))
        return nullptr;
    auto* node = new TreeNode(std::move(object));
    node->setText(0, ToQString(label));
    node->setIcon(0, TreeImage(picture));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return InsertNode(parent, node, direct);
}

QTreeWidgetItem* MemoSelectView::InsertItem(QTreeWidgetItem* parent, std::u16string_view label,
                                            std::unique_ptr<TreeViewItem> object, bool direct)
{
    // The node owns the object after the move, so the icon is asked for through this raw pointer.
    // The row starts closed and unread, with a placeholder.
    TreeViewItem* raw = object.get();
    auto* node = new TreeNode(std::move(object));
    node->setText(0, ToQString(label));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    InsertNode(parent, node, direct);
    node->setIcon(0, TreeImage(raw->GetIcon(*this, icon::FirstDisplay)));
    AddPlaceholder(node);
    return node;
}

// A null item stands for the selected one. A note knows its own URI; a container's is put together
// from the location segments of itself and its ancestors. If one of them has none, the result is
// false and `uri` is left alone.
bool MemoSelectView::GetURI(QTreeWidgetItem* item, std::u16string& uri) const
{
    if (!item)
        item = Selected();
    if (!item)
        return false;
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return false;
    if (!object->IsContainer()) {
        auto* file = static_cast<TreeViewFileItem*>(object);
        uri = file->GetURI().GetFullURI();
        return true;
    }
    std::vector<std::u16string> segments;
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        TreeViewItem* container = ObjectOf(at);
        std::u16string segment;
        if (!container || !container->GetLocationPath(const_cast<MemoSelectView&>(*this), segment))
            return false;
        segments.push_back(std::move(segment));
    }
    // The segments were gathered from the bottom up, so they are written in reverse: c, b, a gives
    // a/b/c/ after the scheme, with a closing slash.
    uri = kURIScheme;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        uri += *it;
        uri += u'/';
    }
    return true;
}

// Joins the labels below the top-level row, each followed by a backslash: row b in row a under the
// root gives a\b\. The root itself and null give an empty path.
std::u16string MemoSelectView::PathOf(QTreeWidgetItem* container) const
{
    std::u16string path;
    for (QTreeWidgetItem* at = container; at && at->parent(); at = at->parent())
        path = FromQString(at->text(0)) + u"\\" + path;
    return path;
}

// Finds the container a new item belongs in, and its path. For a note this is the parent; with
// nothing selected it is the first top-level row with an empty path, or null in an empty tree.
QTreeWidgetItem* MemoSelectView::GetPathForNewItem(QTreeWidgetItem* item, std::u16string& path) const
{
    if (!item)
        item = Selected();
    if (!item) {
        path.clear();
        return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
    }
    TreeViewItem* object = ObjectOf(item);
    if (object && !object->IsContainer())
        item = item->parent();
    path = PathOf(item);
    return item;
}

void MemoSelectView::CreateNewFolder(QTreeWidgetItem* container, std::u16string_view name)
{
    if (!container)
        return;
    // An open container gets the row sorted in directly. A closed one is expanded instead, which
    // discards its child rows and reads them afresh.
    bool unread = container->childCount() == 1 && !ObjectOf(container->child(0));
    if (container->isExpanded() || container->childCount() == 0)
        InsertItem(container, name, std::make_unique<TreeViewFolderItem>(), false);
    if (!container->isExpanded() || unread)
        ExpandItem(container);
}

bool MemoSelectView::UpdateHeadline(std::u16string_view oldUri, std::u16string_view newUri,
                                    std::u16string_view label)
{
    QTreeWidgetItem* item = GetItemFromURI(oldUri);
    if (!item)
        return true;
    NoteURI a;
    if (!a.Init(oldUri))
        return false;
    // A changed URI means a new row, sorted in by its label. The selection is cleared before the
    // old row goes, and m_quietSelection holds back the save question that these moves could
    // raise.
    if (oldUri != newUri) {
        QTreeWidgetItem* parent = item->parent();
        ++m_quietSelection;
        SelectItem(nullptr);
        DeleteItem(item);
        --m_quietSelection;
        item = InsertFile(parent, std::u16string(newUri), label, false, false);
        if (!item)
            return false;
    }
    ++m_quietSelection;
    SelectItem(item);
    --m_quietSelection;
    scrollToItem(item);
    return true;
}

// Compares the start of the labels without regard to case and returns the first hit in row order.
// For a note segment the last four characters are cut off first, as in plan.txt to plan.
// Placeholders are skipped, so an unread container gives null.
QTreeWidgetItem* MemoSelectView::FindChildByPrefix(QTreeWidgetItem* parent, std::u16string_view text,
                                                   bool noteSegment) const
{
    QString wanted = ToQString(text);
    if (noteSegment && wanted.size() > 3)
        wanted.chop(4);
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (!ObjectOf(child))
            continue;
        if (child->text(0).startsWith(wanted, Qt::CaseInsensitive))
            return child;
    }
    return nullptr;
}

namespace {

// The top-level item for a URI's repository segment.
QTreeWidgetItem* TopLevelFor(const NoteURI& uri, QTreeWidgetItem* root, QTreeWidgetItem* virtualRoot)
{
    std::u16string repository;
    if (!uri.GetRepositoryName(repository))
        return nullptr;
    if (repository == u"default")
        return root;
    if (repository == u"@vfolder")
        return virtualRoot;
    return nullptr;
}

// The path segments after the repository name, and whether the last one names a note.
std::vector<std::u16string> Segments(const NoteURI& uri, bool& lastIsLeaf)
{
    std::vector<std::u16string> segments;
    lastIsLeaf = false;
    URIIterator it(uri);
    if (!it.Init())
        return segments;
    for (it.First(); !it.AtEnd(); it.Next()) {
        segments.emplace_back(it.Get());
        lastIsLeaf = it.IsLeaf();
    }
    return segments;
}

} // namespace

// Looks among the rows that have been read and expands nothing, so null can also mean that a
// container on the way is still closed.
QTreeWidgetItem* MemoSelectView::GetItemFromURI(std::u16string_view text) const
{
    NoteURI uri;
    if (!uri.Init(text))
        return nullptr;
    QTreeWidgetItem* item = TopLevelFor(uri, m_root, m_virtualRoot);
    if (!item)
        return nullptr;
    bool lastIsLeaf = false;
    std::vector<std::u16string> segments = Segments(uri, lastIsLeaf);
    for (size_t i = 0; i < segments.size(); ++i) {
        bool noteSegment = lastIsLeaf && i + 1 == segments.size();
        item = FindChildByPrefix(item, segments[i], noteSegment);
        if (!item)
            return nullptr;
    }
    return item;
}

// Walks the URI down from the top-level row, expanding containers on the way; a segment without a
// matching row is passed over. Returns the last row reached, or null for a bad URI, an unknown
// repository or a note whose headline cannot be got.
QTreeWidgetItem* MemoSelectView::ShowItemByURI(std::u16string_view text, bool select, bool open)
{
    NoteURI uri;
    if (!uri.Init(text))
        return nullptr;
    QTreeWidgetItem* current = TopLevelFor(uri, m_root, m_virtualRoot);
    if (!current)
        return nullptr;
    if (!current->isExpanded())
        ExpandItem(current);
    if (select)
        SelectItem(current);
    TreeViewItem* remembered = ObjectOf(current);
    bool lastIsLeaf = false;
    std::vector<std::u16string> segments = Segments(uri, lastIsLeaf);
    for (size_t i = 0; i < segments.size(); ++i) {
        std::u16string wanted = segments[i];
        bool noteSegment = false;
        if (lastIsLeaf && i + 1 == segments.size()) {
            // Rows are matched by label, so a note's last segment is replaced by its headline.
            // That is compared as it stands, with noteSegment left false.
            std::u16string headline;
            if (!Repository::Instance().GetHeadline(uri, headline))
                return nullptr;
            wanted = headline;
        }
        QTreeWidgetItem* found = FindChildByPrefix(current, wanted, noteSegment);
        if (!found)
            continue;
        current = found;
        remembered = ObjectOf(found);
        if (remembered && remembered->IsContainer() && !found->isExpanded())
            ExpandItem(found);
    }
    if (select) {
        SelectItem(current);
        scrollToItem(current);
    }
    if (remembered)
        remembered->OpenMemo(*this, open);
    return current;
}

// Turns a backslash path into a URI of the default repository: \a\b becomes the repository URI
// followed by a/b.
QTreeWidgetItem* MemoSelectView::ShowItemByPath(std::u16string_view path, bool select, bool open)
{
    std::u16string uri(kDefaultRepositoryURI);
    std::u16string_view rest = path;
    if (!rest.empty() && rest.front() == u'\\')
        rest.remove_prefix(1);
    for (char16_t c : rest)
        uri += c == u'\\' ? u'/' : c;
    return ShowItemByURI(uri, select, open);
}

// Rebuilds the row around the same object, so that it is sorted in again under its new label. A
// cut or copy mark survives because it points at the object, not at the row. Returns false if the
// object has no row.
bool MemoSelectView::UpdateItemStatusNotify(TreeViewItem& object, std::u16string_view label)
{
    auto* node = dynamic_cast<TreeNode*>(object.ViewItem());
    if (!node)
        return false;
    QTreeWidgetItem* parent = node->parent();
    ++m_quietSelection;
    // Released first, or deleting the node would free the very object that is to be shown again.
    std::unique_ptr<TreeViewItem> owned = node->Release();
    bool wasMarked = m_marked == &object;
    DeleteChildren(node);
    delete node;
    auto* fresh = new TreeNode(std::move(owned));
    fresh->setText(0, ToQString(label));
    fresh->setFlags(fresh->flags() | Qt::ItemIsEditable);
    fresh->setIcon(0, TreeImage(object.GetIcon(*this, 0)));
    InsertNode(parent, fresh, parent == nullptr);
    // The children were deleted with the old row, so a container comes back closed and unread.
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
    TreeViewItem* object = ObjectOf(item);
    if (object)
        item->setIcon(0, TreeImage(object->GetIcon(*this, flags)));
}

void MemoSelectView::CollapseVirtualRoot()
{
    if (m_virtualRoot && m_virtualRoot->isExpanded())
        CollapseItem(m_virtualRoot);
}

bool MemoSelectView::InsertVirtualFolder()
{
    if (!m_virtualRoot || !m_vfManager)
        return false;
    auto* root = static_cast<TreeViewVirtualFolderRoot*>(ObjectOf(m_virtualRoot));
    if (m_virtualRoot->isExpanded())
        return root->ExpandLatest(*this);
    ExpandItem(m_virtualRoot);
    return true;
}

// ---- expansion ----

void MemoSelectView::ExpandItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->isExpanded()) {
        // An explicit expansion of an open item reads nothing again.
        return;
    }
    item->setExpanded(true); // runs OnItemExpanded
}

// For an item already closed setExpanded would send no signal, so the unread state is restored
// here by hand. A lone placeholder is kept as it is.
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
    if (!unread) {
        DeleteChildren(item);
        AddPlaceholder(item);
    }
    UpdateIcon(item, icon::Collapsing);
}

void MemoSelectView::OnItemExpanded(QTreeWidgetItem* item)
{
    // Expansions signalled while another container is being read are ignored: one reading at a
    // time.
    if (m_expanding)
        return;
    ++m_expanding;
    // If the current row lies anywhere below the item, it is about to be deleted, so the selection
    // is moved to the item beforehand.
    QTreeWidgetItem* keep = currentItem();
    bool selectionInside = false;
    for (QTreeWidgetItem* at = keep; at; at = at->parent())
        if (at->parent() == item)
            selectionInside = true;
    if (selectionInside)
        SelectItem(item);
    DeleteChildren(item);
    UpdateIcon(item, icon::Expanding);
    TreeViewItem* object = ObjectOf(item);
    if (object && object->IsContainer()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Children that Expand inserts directly under this item are collected in m_batch and
        // attached in one call, so the view is not notified row by row. An outer parent and batch
        // are set aside here and put back afterwards.
        QTreeWidgetItem* outerParent = m_batchParent;
        QList<QTreeWidgetItem*> outerBatch;
        outerBatch.swap(m_batch);
        m_batchParent = item;
        (void)static_cast<TreeViewFolderItem*>(object)->Expand(*this);
        QList<QTreeWidgetItem*> batch;
        batch.swap(m_batch);
        m_batchParent = outerParent;
        m_batch.swap(outerBatch);
        item->addChildren(batch);
        QApplication::restoreOverrideCursor();
        // Nothing was found: closing the item again runs OnItemCollapsed, which puts the
        // placeholder back, so the container can be opened later.
        if (item->childCount() == 0) {
            --m_expanding;
            item->setExpanded(false);
            return;
        }
        FitLabelColumn(true);
    } else if (object) {
        ShowMessageBox(ToOwner(this), u"This node does'nt have multi item", u"DEBUG", MB_OK);
    }
    --m_expanding;
}

void MemoSelectView::OnItemCollapsed(QTreeWidgetItem* item)
{
    // The selection must leave the rows before they are deleted. It moves quietly to the closed
    // item, so neither the save question nor a load follows.
    QTreeWidgetItem* keep = currentItem();
    for (QTreeWidgetItem* at = keep ? keep->parent() : nullptr; at; at = at->parent())
        if (at == item) {
            ++m_quietSelection;
            SelectItem(item);
            --m_quietSelection;
            break;
        }
    DeleteChildren(item);
    AddPlaceholder(item);
    UpdateIcon(item, icon::Collapsing);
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
    // True lets the selection move. Nothing is asked for quiet moves, before the manager is set or
    // outside two-pane mode.
    if (m_quietSelection || !m_manager || !IsTwoPane())
        return true;
    int answer = 0;
    // A false return is a failed save: the error is shown and the selection stays with the edited
    // note. Otherwise Cancel also keeps the selection, while No clears the detail view and lets
    // the move go on.
    if (!m_manager->SaveIfModified(&answer, false)) {
        std::u16string text = FromQString(FormatMessageText(15, int32_t(GetLastError())));
        ShowMessageBox(ToOwner(&Frame()), text, u"ERROR", MB_ICONERROR);
        return false;
    }
    if (answer == MemoManager::kAnswerCancel)
        return false;
    if (answer == MemoManager::kAnswerNo)
        m_manager->DetailView().Clear();
    return true;
}

// The menus follow each move handled here, but the note is loaded just for moves made by key or
// mouse, so a row selected by the program does not pull its note into the detail pane.
void MemoSelectView::OnCurrentChanged(QTreeWidgetItem* current)
{
    if (m_quietSelection || !m_manager)
        return;
    TreeViewItem* object = ObjectOf(current);
    if (!object)
        return;
    UpdateMenuStates();
    if (IsTwoPane() && m_cause != Cause::Program) {
        m_manager->SetSelectionMoved(true);
        object->LoadMemo(*this, false);
    }
}

void MemoSelectView::UpdateMenuStates()
{
    if (!m_manager)
        return;
    CommandBarManager& bars = Frame().Bars();
    QTreeWidgetItem* item = Selected();
    TreeViewItem* object = ObjectOf(item);
    // Commands that need a row are switched off; NewMemo, NewFolder and QuickFilter are not in
    // this list and keep their state.
    if (!object) {
        for (CommandId id : { cmd::Delete, cmd::Rename, cmd::Encrypt, cmd::Decrypt, cmd::Cut,
                              cmd::Copy, cmd::Paste })
            bars.EnableCommand(id, false);
        return;
    }
    static const std::pair<CommandId, uint32_t> rules[] = {
        { cmd::Delete, op::Delete },       { cmd::Rename, op::Rename },
        { cmd::Encrypt, op::Encrypt },     { cmd::Decrypt, op::Decrypt },
        { cmd::NewMemo, op::NewMemo },     { cmd::NewFolder, op::NewFolder },
        { cmd::Cut, op::Cut },             { cmd::Copy, op::Copy },
        { cmd::Paste, op::Paste },         { cmd::QuickFilter, op::FindInFolder },
    };
    for (const auto& [id, operation] : rules)
        bars.EnableCommand(id, object->IsOperationEnabled(*this, operation));
}

void MemoSelectView::OnGetFocus()
{
    Frame().ActivatePane(1);
    UpdateMenuStates();
}

void MemoSelectView::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    if (m_manager && IsTwoPane())
        OnGetFocus();
}

// ---- commands ----

void MemoSelectView::Mark(QTreeWidgetItem* item, bool cut)
{
    // One object at most is marked, by pointer, and nothing is moved or copied until PasteMarked.
    // The old mark goes first, so a call with null simply clears it, as OnCommand does when
    // nothing is selected.
    if (m_marked) {
        TreeViewItem* previous = m_marked;
        m_marked = nullptr;
        UpdateIcon(previous->ViewItem(), icon::Unmarked);
    }
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return;
    m_marked = object;
    m_cut = cut;
    UpdateIcon(item, icon::Marked);
}

void MemoSelectView::PasteMarked()
{
    if (!m_marked)
        return;
    TreeViewItem* marked = m_marked;
    std::u16string error;
    bool done;
    // After a successful move the row is deleted, and DeleteItem drops the mark with it. After a
    // copy nothing here clears the mark, so the same item can be pasted again.
    if (m_cut) {
        done = marked->Move(*m_manager, *this, error);
        if (done)
            DeleteItem(marked->ViewItem());
    } else {
        done = marked->Copy(*m_manager, *this, error);
    }
    if (!done) {
        std::u16string text = error.empty() ? std::u16string(MessageView(m_cut ? 49 : 50)) : error;
        ShowMessageBox(ToOwner(this), text, u"ERROR", MB_ICONERROR);
    }
}

void MemoSelectView::DoDelete(QTreeWidgetItem* item)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object || !object->IsOperationEnabled(*this, op::Delete))
        return;
    // The row goes once the object reports that the deletion worked. ViewItem gives the object's
    // present row, which UpdateItemStatusNotify can have replaced.
    if (object->Delete(*m_manager, *this))
        DeleteItem(object->ViewItem());
}

void MemoSelectView::DoEncrypt(QTreeWidgetItem* item, bool encrypt)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object || !object->IsOperationEnabled(*this, encrypt ? op::Encrypt : op::Decrypt))
        return;
    bool done = encrypt ? object->Encrypt(*m_manager, *this) : object->Decrypt(*m_manager, *this);
    if (!done) {
        std::u16string text = FromQString(FormatMessageText(encrypt ? 47 : 48, int32_t(GetLastError())));
        ShowMessageBox(ToOwner(this), text, u"ERROR", MB_ICONERROR);
    }
    UpdateMenuStates();
}

bool MemoSelectView::CanEditLabel(QTreeWidgetItem* item)
{
    TreeViewItem* object = ObjectOf(item);
    return object && object->IsOperationEnabled(*this, op::Rename);
}

void MemoSelectView::EditLabel(QTreeWidgetItem* item)
{
    if (item && CanEditLabel(item)) {
        scrollToItem(item);
        editItem(item, 0);
    }
}

bool MemoSelectView::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return false;
    return object->Rename(*m_manager, *this, FromQString(text));
}

// True means that the command belongs to the tree, even when the selected row does not allow it.
// Copy and Cut without a row clear the old mark, while a row that refuses the operation leaves it
// as it was.
bool MemoSelectView::OnCommand(int commandId)
{
    QTreeWidgetItem* item = Selected();
    TreeViewItem* object = ObjectOf(item);
    auto allows = [&](uint32_t operation) { return object && object->IsOperationEnabled(*this, operation); };
    switch (commandId) {
    case cmd::Action:
        OnActionButton();
        return true;
    case cmd::Encrypt:
        DoEncrypt(item, true);
        return true;
    case cmd::Decrypt:
        DoEncrypt(item, false);
        return true;
    case cmd::Delete:
        DoDelete(item);
        return true;
    case cmd::Copy:
        if (!object)
            Mark(nullptr, false);
        else if (allows(op::Copy))
            Mark(item, false);
        return true;
    case cmd::Cut:
        if (!object)
            Mark(nullptr, true);
        else if (allows(op::Cut))
            Mark(item, true);
        return true;
    case cmd::Paste:
        if (allows(op::Paste))
            PasteMarked();
        return true;
    case cmd::Rename:
        if (allows(op::Rename))
            EditLabel(item);
        return true;
    default:
        return false;
    }
}

bool MemoSelectView::OnHotKey(int hotKeyId)
{
    if (hotKeyId < kFirstAppButton || hotKeyId > kLastAppButton)
        return false;
    OnActionButton();
    return true;
}

void MemoSelectView::OnActionButton()
{
    QTreeWidgetItem* item = Selected();
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return;
    if (object->IsContainer())
        Toggle(item);
    else
        object->OpenMemo(*this, true);
}

// ---- keys and mouse ----

void MemoSelectView::keyPressEvent(QKeyEvent* event)
{
    // While a label is edited, Delete, Enter and the rest must not act as commands on the row.
    if (state() == QAbstractItemView::EditingState) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    int key = event->key();
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        Frame().OnCommand(cmd::Delete);
        return;
    }
    // Shift with Left selects the parent, with Up or Down the neighbour under the same parent,
    // passing over rows inside open containers. Without a target the key is still used up.
    // SelectItem counts as a program move, so no note is loaded.
    if (modifiers == Qt::ShiftModifier && (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Down)) {
        QTreeWidgetItem* item = Selected();
        QTreeWidgetItem* target = nullptr;
        if (item) {
            QTreeWidgetItem* parent = item->parent();
            int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
            auto sibling = [&](int at) -> QTreeWidgetItem* {
                if (at < 0)
                    return nullptr;
                return parent ? (at < parent->childCount() ? parent->child(at) : nullptr)
                              : (at < topLevelItemCount() ? topLevelItem(at) : nullptr);
            };
            if (key == Qt::Key_Left)
                target = parent;
            else if (key == Qt::Key_Up)
                target = sibling(index - 1);
            else
                target = sibling(index + 1);
        }
        if (target && ObjectOf(target))
            SelectItem(target);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        QTreeWidgetItem* item = Selected();
        TreeViewItem* object = ObjectOf(item);
        if (object && object->IsContainer()) {
            Toggle(item);
        } else if (object) {
            object->LoadMemo(*this, true);
            Frame().ActivatePane(2);
        }
        return;
    }
    if (key == Qt::Key_F2 && modifiers == Qt::NoModifier) {
        OnCommand(cmd::Rename);
        return;
    }
    if (modifiers == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V)) {
        OnCommand(key == Qt::Key_C ? cmd::Copy : key == Qt::Key_X ? cmd::Cut : cmd::Paste);
        return;
    }
    // Every character is consumed: no type-ahead search, no "*" expanding everything.
    if (!event->text().isEmpty() && key != Qt::Key_Tab && key != Qt::Key_Backtab) {
        event->accept();
        return;
    }
    // The cast holds because the constructor installs this model. The cause is Keyboard just for
    // the base call, in which the current row changes and OnCurrentChanged reads it.
    VetoSelectionModel* veto = static_cast<VetoSelectionModel*>(selectionModel());
    veto->ClearRefusal();
    m_cause = Cause::Keyboard;
    QTreeWidget::keyPressEvent(event);
    m_cause = Cause::Program;
    veto->ClearRefusal();
}

void MemoSelectView::mousePressEvent(QMouseEvent* event)
{
    VetoSelectionModel* veto = static_cast<VetoSelectionModel*>(selectionModel());
    veto->ClearRefusal();
    // Alt with the left button is kept from the base class, so it starts no edit or drag. It
    // selects the row, and the release opens the context menu.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier)) {
        m_altPressed = true;
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        if (item && ObjectOf(item))
            SelectItem(item);
        return;
    }
    m_altPressed = false;
    m_cause = Cause::Mouse;
    QTreeWidget::mousePressEvent(event);
    m_cause = Cause::Program;
    veto->ClearRefusal();
}

void MemoSelectView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_altPressed && (event->modifiers() & Qt::AltModifier)) {
        // Cleared before the menu opens, because the menu runs its own event loop and other mouse
        // events can arrive meanwhile.
        m_altPressed = false;
        OnContextMenu(event->position().toPoint());
        return;
    }
    m_altPressed = false;
    QTreeWidget::mouseReleaseEvent(event);
}

void MemoSelectView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    TreeViewItem* object = ObjectOf(item);
    if (event->button() == Qt::LeftButton && object && !object->IsContainer()) {
        // The selected note is loaded, not the clicked one: the two differ when the save question
        // held the selection back on the first click.
        TreeViewItem* selected = ObjectOf(Selected());
        if (selected && !selected->IsContainer()) {
            selected->LoadMemo(*this, true);
            Frame().PostSwitchView(0);
        }
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void MemoSelectView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint point = event->pos();
    // A menu opened by key has no mouse position to go by, so it is placed on the middle of the
    // selected row. OnContextMenu looks the row up again by that point.
    if (event->reason() != QContextMenuEvent::Mouse) {
        QTreeWidgetItem* item = Selected();
        if (!item)
            return;
        point = visualItemRect(item).center();
    } else {
        // Viewport coordinates, as itemAt expects.
        point = viewport()->mapFromGlobal(event->globalPos());
        QTreeWidgetItem* item = itemAt(point);
        if (!item || !ObjectOf(item))
            return;
        SelectItem(item);
        if (Selected() != item)
            return; // the save question kept the selection where it was
    }
    OnContextMenu(point);
}

// ---- the context menu ----

std::unique_ptr<QMenu> MemoSelectView::BuildContextMenu(QTreeWidgetItem* item)
{
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return nullptr;
    struct Entry
    {
        CommandId id;
        unsigned message;
    };
    constexpr CommandId kSeparator = 0;
    std::vector<Entry> entries = {
        { cmd::Cut, 138 },         { cmd::Copy, 139 },    { cmd::Paste, 140 },  { kSeparator, 0 },
        { cmd::Encrypt, 147 },     { cmd::Decrypt, 148 }, { kSeparator, 0 },    { cmd::Find, 143 },
        { kSeparator, 0 },         { cmd::NewFolder, 137 }, { kSeparator, 0 },  { cmd::Delete, 142 },
        { cmd::Rename, 141 },      { kSeparator, 0 },     { cmd::JumpToOriginal, 189 },
    };
    const Property& property = Property::Instance();
    std::vector<Entry> extra;
    // A container offers the shell entry with a text of its own, an unencrypted note the entries
    // set up in the properties, and an encrypted note none of them. The closing separator is added
    // if there is something to close off.
    if (object->IsContainer()) {
        extra = { { cmd::OpenShell, 270 }, { kSeparator, 0 } };
    } else if (!static_cast<TreeViewFileItem*>(object)->IsEncrypted()) {
        if (property.useSoftwareAssoc)
            extra.push_back({ cmd::OpenShell, 271 });
        if (!property.extApp1.empty())
            extra.push_back({ cmd::OpenApp1, 274 });
        if (!property.extApp2.empty())
            extra.push_back({ cmd::OpenApp2, 275 });
        if (!extra.empty())
            extra.push_back({ kSeparator, 0 });
    }
    // Index 4 is the place behind Cut, Copy, Paste and their separator. With just the first
    // external program set, the order there is OpenApp1, separator, Encrypt.
    entries.insert(entries.begin() + 4, extra.begin(), extra.end());
    static const std::pair<CommandId, uint32_t> rules[] = {
        { cmd::Encrypt, op::Encrypt }, { cmd::Decrypt, op::Decrypt }, { cmd::Cut, op::Cut },
        { cmd::Copy, op::Copy },       { cmd::Paste, op::Paste },     { cmd::Rename, op::Rename },
        { cmd::Delete, op::Delete },   { cmd::NewFolder, op::NewFolder },
        { cmd::Find, op::FindInFolder }, { cmd::JumpToOriginal, op::Jump },
    };
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("TreeContextMenu"));
    for (const Entry& entry : entries) {
        if (entry.id == kSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(MessageText(entry.message));
        action->setObjectName(QString::number(entry.id));
        action->setData(int(entry.id));
        // Entries without a rule, such as OpenShell, stay enabled; for the others the object
        // decides.
        bool enabled = true;
        for (const auto& [id, operation] : rules)
            if (id == entry.id)
                enabled = object->IsOperationEnabled(*this, operation);
        action->setEnabled(enabled);
    }
    return menu;
}

void MemoSelectView::OnContextMenu(const QPoint& point)
{
    QTreeWidgetItem* item = itemAt(point);
    TreeViewItem* object = ObjectOf(item);
    if (!object)
        return;
    std::unique_ptr<QMenu> menu = BuildContextMenu(item);
    QPoint global = viewport()->mapToGlobal(point);
    QAction* chosen = m_menuRunner ? m_menuRunner(*menu, global) : menu->exec(global);
    // The id is read before the menu is destroyed, since the action belongs to the menu. No choice
    // gives 0, the id used for separators.
    int id = chosen ? chosen->data().toInt() : 0;
    menu.reset();
    switch (id) {
    case cmd::OpenApp1:
    case cmd::OpenShell:
    case cmd::OpenApp2:
        SelectItem(item);
        (void)object->OpenExternally(*m_manager, *this,
                                     id == cmd::OpenApp1 ? 1 : id == cmd::OpenShell ? 0 : 2);
        break;
    case cmd::Encrypt:
    case cmd::Decrypt:
        DoEncrypt(item, id == cmd::Encrypt);
        break;
    case cmd::Delete:
        if (object->Delete(*m_manager, *this))
            DeleteItem(object->ViewItem());
        break;
    case cmd::NewFolder:
        Frame().NewFolder(item);
        break;
    case cmd::Copy:
    case cmd::Cut:
        Mark(item, id == cmd::Cut);
        break;
    case cmd::Paste:
        PasteMarked();
        break;
    case cmd::Find:
        SelectItem(item);
        if (Frame().Extensions().search)
            Frame().Extensions().search->Find(Frame(), true);
        break;
    case cmd::Rename:
        EditLabel(item);
        break;
    case cmd::JumpToOriginal: {
        // The URI is copied out first, because ShowItemByURI expands containers and so can replace
        // rows. Its repository name decides under which top-level row the note is looked for.
        std::u16string uri(static_cast<TreeViewFileItem*>(object)->GetURI().GetFullURI());
        ShowItemByURI(uri, true, false);
        break;
    }
    default:
        break;
    }
}
