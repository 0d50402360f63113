// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The virtual-folder items: the top-level "Search result" item listing the definitions
// of the virtual folder manager, and one virtual folder whose children are the results of
// its filter pipeline (links to the notes).
#include <memory>

#include "ui/panes/TreeViewItem.h"

class VFDirectoryGenerator;
class VFManager;
class VFStore;

class TreeViewVirtualFolderRoot : public TreeViewFolderItem
{
public:
    explicit TreeViewVirtualFolderRoot(VFManager* manager)
        : m_manager(manager)
    { }

    bool IsOperationEnabled(MemoSelectView& view, uint32_t operation) override;
    int GetIcon(MemoSelectView& view, uint32_t flags) override;
    bool GetLocationPath(MemoSelectView& view, std::u16string& segment) override;
    bool Expand(MemoSelectView& view) override;
    // Adds the newest unsaved definition as one child (the root is expanded).
    bool ExpandLatest(MemoSelectView& view);

private:
    VFManager* m_manager;
};

class TreeViewVirtualFolder : public TreeViewFolderItem
{
public:
    TreeViewVirtualFolder(std::unique_ptr<VFDirectoryGenerator> pipeline, VFStore* store);
    ~TreeViewVirtualFolder() override;

    bool IsOperationEnabled(MemoSelectView& view, uint32_t operation) override;
    int GetIcon(MemoSelectView& view, uint32_t flags) override;
    bool Expand(MemoSelectView& view) override;

private:
    std::unique_ptr<VFDirectoryGenerator> m_pipeline;
    VFStore* m_store;
};
