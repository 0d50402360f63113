// SPDX-License-Identifier: GPL-3.0-or-later
// From tree items to URIs and paths and back: an item's address, the container for a new
// item, and finding (and showing) the item of a URI.
#include "ui/panes/MemoSelectView.h"

#include "store/NoteURI.h"
#include "store/Repository.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectViewCallback.h"
#include "ui/panes/TreeAddress.h"
#include "ui/panes/TreeViewItem.h"

// Translates both ways between tree items and addresses. Upward, a folder's URI or path is built
// by climbing through its parents, innermost name first. Downward, an address is split into a top
// item and segments, and each segment is sought among the children of the item found before it, by
// exact address or name first and by label prefix second. GetItemFromURI only looks, while
// ShowItemByURI also expands, selects and opens on the way, and stops when the user refuses to
// leave the current note.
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
    // The climb meets the innermost folder first, so the segments are joined in reverse: "c", "b",
    // "a" become a/b/c/ after the scheme, with a slash at the end. One ancestor without a location
    // path fails the call and leaves uri untouched.
    std::vector<std::u16string> segments;
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        TreeViewItem* container = ObjectOf(at);
        std::u16string segment;
        if (!container || !container->GetLocationPath(const_cast<MemoSelectView&>(*this), segment))
            return false;
        segments.push_back(std::move(segment));
    }
    uri = kURIScheme;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        uri += *it;
        uri += u'/';
    }
    return true;
}

// Stops at the item without a parent, so the top item's label is no part of the path. Folder
// "2024" in "work" gives "work\2024\"; a top item or null gives an empty path.
std::u16string MemoSelectView::PathOf(QTreeWidgetItem* container) const
{
    std::u16string path;
    for (QTreeWidgetItem* at = container; at && at->parent(); at = at->parent()) {
        std::u16string part = FromQString(at->text(0));
        part += u'\\';
        path.insert(0, part);
    }
    return path;
}

// A note stands for the folder it lies in. With no item and no selection the first top-level item
// is the container and the path is empty, or null is returned if the tree is empty.
QTreeWidgetItem* MemoSelectView::GetPathForNewItem(
    QTreeWidgetItem* item, std::u16string& path) const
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

QTreeWidgetItem* MemoSelectView::FindChildByPrefix(
    QTreeWidgetItem* parent, std::u16string_view text, bool noteSegment) const
{
    QString wanted = ToQString(text);
    // The four characters of an extension are cut off: "plan.txt" looks for "plan", which
    // "Planning" satisfies too, and the first such child in tree order is returned.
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

QTreeWidgetItem* TopLevelFor(
    const TreeAddress& address, QTreeWidgetItem* root, QTreeWidgetItem* virtualRoot)
{
    switch (address.top) {
    case TreeAddress::Top::Notes:
        return root;
    case TreeAddress::Top::VirtualFolders:
        return virtualRoot;
    default:
        return nullptr;
    }
}

} // namespace

// Expands nothing and sees only children already in the tree. One segment not found gives null,
// where ShowItemByURI would go on; an address without segments gives the top item itself.
QTreeWidgetItem* MemoSelectView::GetItemFromURI(std::u16string_view text) const
{
    NoteURI uri;
    if (!uri.Init(text))
        return nullptr;
    TreeAddress address = AddressOf(uri);
    QTreeWidgetItem* item = TopLevelFor(address, m_root, m_virtualRoot);
    if (!item)
        return nullptr;
    bool lastIsLeaf = address.lastIsNote;
    const std::vector<std::u16string>& segments = address.segments;
    for (size_t i = 0; i < segments.size(); ++i) {
        bool noteSegment = lastIsLeaf && i + 1 == segments.size();
        // Labels are headlines, which siblings may share ("plan.txt", "plan(1).txt", a
        // folder "plan"): the item whose own address is the one asked for wins.
        QTreeWidgetItem* exact
            = noteSegment ? FindNoteChild(item, uri) : FindFolderChild(item, segments[i]);
        item = exact ? exact : FindChildByPrefix(item, segments[i], noteSegment);
        if (!item)
            return nullptr;
    }
    return item;
}

QTreeWidgetItem* MemoSelectView::FindNoteChild(QTreeWidgetItem* parent, const NoteURI& uri) const
{
    for (int i = 0; i < parent->childCount(); ++i) {
        TreeViewItem* object = ObjectOf(parent->child(i));
        if (object && !object->IsContainer()
            && static_cast<TreeViewFileItem*>(object)->GetURI().IsSameItem(uri))
            return parent->child(i);
    }
    return nullptr;
}

// Compares the whole label, so "plan" finds "Plan" but not "planning", and passes over notes with
// that label.
QTreeWidgetItem* MemoSelectView::FindFolderChild(
    QTreeWidgetItem* parent, std::u16string_view name) const
{
    QString wanted = ToQString(name);
    for (int i = 0; i < parent->childCount(); ++i) {
        TreeViewItem* object = ObjectOf(parent->child(i));
        if (object && object->IsContainer()
            && parent->child(i)->text(0).compare(wanted, Qt::CaseInsensitive) == 0)
            return parent->child(i);
    }
    return nullptr;
}

// The result can be an ancestor of the item asked for, so a caller that needs the exact item must
// check it. After a null result, folders already expanded stay expanded.
QTreeWidgetItem* MemoSelectView::ShowItemByURI(std::u16string_view text, bool select, bool open)
{
    NoteURI uri;
    if (!uri.Init(text))
        return nullptr;
    TreeAddress address = AddressOf(uri);
    QTreeWidgetItem* current = TopLevelFor(address, m_root, m_virtualRoot);
    if (!current)
        return nullptr;
    if (!current->isExpanded())
        ExpandItem(current);
    // A selection the user refused (Cancel at the save question) ends the showing.
    if (select) {
        SelectItem(current);
        if (currentItem() != current)
            return nullptr;
    }
    TreeViewItem* remembered = ObjectOf(current);
    bool lastIsLeaf = address.lastIsNote;
    const std::vector<std::u16string>& segments = address.segments;
    for (size_t i = 0; i < segments.size(); ++i) {
        std::u16string wanted = segments[i];
        bool noteSegment = lastIsLeaf && i + 1 == segments.size();
        // The last segment is a file name while the label is a headline, so the prefix search
        // below gets the headline, and passes false to keep its last four characters.
        if (noteSegment) {
            std::u16string headline;
            if (!m_repository.GetHeadline(uri, headline))
                return nullptr;
            wanted = headline;
        }
        // As in GetItemFromURI: the item of this very address first (a sibling's label may
        // start with the one wanted), then the first label the wanted one starts.
        QTreeWidgetItem* found
            = noteSegment ? FindNoteChild(current, uri) : FindFolderChild(current, segments[i]);
        if (!found)
            found = FindChildByPrefix(current, wanted, false);
        // A missing segment is skipped and the next is sought under the same item: for
        // work/old/plan.txt without "old", the note is looked for directly in "work".
        if (!found)
            continue;
        current = found;
        remembered = ObjectOf(found);
        if (remembered && remembered->IsContainer() && !found->isExpanded())
            ExpandItem(found);
    }
    if (select) {
        SelectItem(current);
        if (currentItem() != current)
            return nullptr;
        scrollToItem(current);
    }
    // Another note replaces a modified one only after the save question (in one pane the
    // selection asked nothing).
    if (remembered && !remembered->IsContainer() && m_host
        && !m_host->IsCurrentNote(static_cast<TreeViewFileItem*>(remembered)->GetURI().GetFullURI())
        && !AskBeforeLeavingNote())
        return nullptr;
    if (remembered)
        remembered->OpenMemo(*this, open);
    return current;
}

QTreeWidgetItem* MemoSelectView::ShowItemByPath(std::u16string_view path, bool select, bool open)
{
    std::u16string uri(kDefaultRepositoryURI);
    std::u16string_view rest = path;
    // One leading backslash is dropped and the others become slashes, so "\work\plan.txt" adds
    // "work/plan.txt" to the repository's URI.
    if (!rest.empty() && rest.front() == u'\\')
        rest.remove_prefix(1);
    for (char16_t c : rest)
        uri += c == u'\\' ? u'/' : c;
    return ShowItemByURI(uri, select, open);
}
