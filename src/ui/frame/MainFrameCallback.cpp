#include "ui/frame/MainFrameCallback.h"

#include "ui/frame/CommandBarManager.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/MemoManager.h"

void MainFrameCallback::OnGetFocus(MemoDetailsView& view)
{
    if (!m_frame.IsCreated() || !m_frame.TwoPaneMode())
        return;
    m_frame.FocusActivePane(2);
    CommandBarManager& bars = m_frame.Bars();
    for (CommandId id :
        { cmd::Delete, cmd::Rename, cmd::Encrypt, cmd::Decrypt, cmd::NewFolder, cmd::QuickFilter })
        bars.EnableCommand(id, false);
    for (CommandId id : { cmd::Cut, cmd::Copy, cmd::Paste })
        bars.EnableCommand(id, true);
    view.NotifyModifyStatus();
}

void MainFrameCallback::OnModifyChanged(MemoDetailsView& view)
{
    m_frame.SetModified(view.IsModify());
}

void MainFrameCallback::OnReadOnlyChanged(MemoDetailsView& view)
{
    m_frame.SetReadOnlyIndicator(view.IsReadOnly());
}

void MainFrameCallback::SetSearchRestart(bool value)
{
    m_frame.SetSearchRestart(value);
}

SearchEngine* MainFrameCallback::GetSearchEngine()
{
    return m_frame.Memos().GetSearchEngine();
}

std::optional<std::u16string> MainFrameCallback::GetCurrentFolderPath()
{
    std::u16string path;
    if (!m_frame.Memos().GetCurrentSelectedPath(path))
        return std::nullopt;
    return path;
}
