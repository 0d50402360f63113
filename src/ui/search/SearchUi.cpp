// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/SearchUi.h"

#include <memory>

#include "ui/search/FindCommands.h"
#include "ui/vfolder/VirtualFolderDialog.h"

namespace {

class SearchUi : public SearchExtension
{
public:
    void Find(SearchHost& host, bool fromContextMenu) override
    {
        // The context menu's Find works on the tapped item, so it is a tree search.
        RunFind(host, fromContextMenu || host.ActivePane() == kTreePane);
    }
    void FindAgain(SearchHost& host, bool forward) override { RunFindAgain(host, forward); }
    void QuickFilter(SearchHost& host) override { RunQuickFilter(host); }
    void VirtualFolderDialog(SearchHost& host) override
    {
        if (VFManager* manager = host.VirtualFolders())
            ShowVirtualFolderDialog(host.Owner(), *manager, &host.Passwords());
    }
};

} // namespace

void InstallSearchUi(FrameExtensions& extensions)
{
    extensions.search = std::make_unique<SearchUi>();
}
