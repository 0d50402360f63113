// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/TreeViewVirtualFolder.h"

#include <QTreeWidgetItem>

#include "messages/MessageIds.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/vfolder/PipelineRunner.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFManager.h"
#include "vfolder/VFNote.h"
#include "vfolder/VFolderDef.h"
#include "vfolder/VFStore.h"

namespace {

int VirtualIcon(TreeViewItem& item, uint32_t flags)
{
    if (flags & icon::FirstDisplay)
        return image::VFolderClosed;
    // Collapsing wins over the item's present state, so a folder that is still expanded already
    // gets the closed picture. There are no marked variants.
    bool open = ((flags & icon::Expanding) || (item.ViewItem() && item.ViewItem()->isExpanded()))
        && !(flags & icon::Collapsing);
    return open ? image::VFolderOpen : image::VFolderClosed;
}

// Inserts each delivered definition as a virtual folder under the root, in order.
class InsertListener : public VFListener
{
public:
    InsertListener(MemoSelectView& view, QTreeWidgetItem* parent)
        : m_view(view)
        , m_parent(parent)
    { }
    bool AddFolder(std::u16string_view name, bool, std::unique_ptr<VFDirectoryGenerator> head,
        VFStore* store) override
    {
        // Ownership of the pipeline passes to the new item, while the store stays a plain pointer
        // and has to outlive it.
        m_view.InsertItem(
            m_parent, name, std::make_unique<TreeViewVirtualFolder>(std::move(head), store), true);
        return true;
    }

private:
    // Borrowed, not owned: a listener lives on the stack for one enumeration.
    MemoSelectView& m_view;
    QTreeWidgetItem* m_parent;
};

} // namespace

bool TreeViewVirtualFolderRoot::IsOperationEnabled(MemoSelectView&, uint32_t operation)
{
    return operation == op::NewMemo;
}

int TreeViewVirtualFolderRoot::GetIcon(MemoSelectView&, uint32_t flags)
{
    return VirtualIcon(*this, flags);
}

bool TreeViewVirtualFolderRoot::GetLocationPath(MemoSelectView&, std::u16string& segment)
{
    segment = u"@vfolder";
    return true;
}

bool TreeViewVirtualFolderRoot::Expand(MemoSelectView& view)
{
    if (!m_manager)
        return false;
    InsertListener listener(view, ViewItem());
    return m_manager->Enumerate(listener);
}

bool TreeViewVirtualFolderRoot::ExpandLatest(MemoSelectView& view)
{
    // The count is checked first because the index below is the count minus one: with 3 unsaved
    // definitions the last is 2, and 0 would have no valid index.
    if (!m_manager || m_manager->GetUnsavedCount() == 0)
        return false;
    InsertListener listener(view, ViewItem());
    return m_manager->EnumerateOne(
        m_manager->GetUnsaved(m_manager->GetUnsavedCount() - 1), listener);
}

TreeViewVirtualFolder::TreeViewVirtualFolder(
    std::unique_ptr<VFDirectoryGenerator> pipeline, VFStore* store)
    : m_pipeline(std::move(pipeline))
    , m_store(store)
{ }

TreeViewVirtualFolder::~TreeViewVirtualFolder() = default;

bool TreeViewVirtualFolder::IsOperationEnabled(MemoSelectView&, uint32_t operation)
{
    return operation == op::NewMemo;
}

int TreeViewVirtualFolder::GetIcon(MemoSelectView&, uint32_t flags)
{
    return VirtualIcon(*this, flags);
}

bool TreeViewVirtualFolder::Expand(MemoSelectView& view)
{
    if (!m_pipeline || !m_store)
        return false;
    // Off the window's thread: the window repaints, Esc cancels.
    if (RunPipelineInBackground(*m_pipeline, &view) != PipelineOutcome::Done)
        return false;
    std::vector<std::unique_ptr<VFNote>> results = m_store->TakeResults();
    for (const std::unique_ptr<VFNote>& result : results) {
        if (!result->note)
            return false;
        if (!view.InsertFile(ViewItem(), result->note->GetURI(), result->displayName, true, true))
            return false;
    }
    // Notes passed over unread may belong in the list: the user learns how many.
    if (size_t unread = m_store->Unreadable().size(); unread > 0)
        ShowMessageBox(ToOwner(&view),
            FromQString(FormatMessageText(kMsgNotesUnreadable, static_cast<long long>(unread))),
            u"Vellu", MB_ICONINFORMATION);
    return true;
}
