/*
 * Connects the frame's search commands to the find, quick filter and virtual folder code. The
 * adapter keeps no state: each call passes on the frame it was given.
 */
#include "search/ui/SearchUi.h"

#include <memory>

#include "app/MainFrame.h"
#include "search/ui/FindCommands.h"
#include "vfolder/ui/FilterDialogs.h"
#include "vfolder/ui/VirtualFolderDialog.h"

namespace {

constexpr int kTreePane = 1;

class SearchUi : public SearchExtension
{
public:
    void Find(MainFrame& frame, bool fromContextMenu) override
    {
        // The context menu's Find works on the tapped item, so it is a tree search.
        RunFind(frame, fromContextMenu || frame.ActivePane() == kTreePane);
    }
    void FindAgain(MainFrame& frame, bool forward) override { RunFindAgain(frame, forward); }
    void QuickFilter(MainFrame& frame) override { RunQuickFilter(frame); }
    void VirtualFolderDialog(MainFrame& frame) override
    {
        // Without a virtual folder manager the command does nothing.
        if (VFManager* manager = frame.VirtualFolders())
            ShowVirtualFolderDialog(&frame, *manager);
    }
};

} // namespace

void InstallSearchUi(FrameExtensions& extensions)
{
    // Assigning here destroys any search extension installed before.
    extensions.search = std::make_unique<SearchUi>();
    (void)InstallFilterDialogs();
}
