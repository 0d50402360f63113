#include "ui/search/SearchUi.h"

#include <memory>

#include "ui/frame/MainFrame.h"
#include "ui/search/FindCommands.h"
#include "ui/vfolder/FilterDialogs.h"
#include "ui/vfolder/VirtualFolderDialog.h"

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
        if (VFManager* manager = frame.VirtualFolders())
            ShowVirtualFolderDialog(&frame, *manager);
    }
};

} // namespace

void InstallSearchUi(FrameExtensions& extensions)
{
    extensions.search = std::make_unique<SearchUi>();
    (void)InstallFilterDialogs();
}
