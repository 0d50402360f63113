// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/MainFrameCallback.h"

#include "search/SearchEngine.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/MemoManager.h"
#include "ui/frame/PasswordAdapter.h"
#include "ui/panes/MemoSelectView.h"

void MainFrameCallback::OnGetFocus(MemoDetailsView& view)
{
    if (!m_frame.IsCreated() || !m_frame.TwoPaneMode())
        return;
    m_frame.FocusActivePane(kDetailPane);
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
    m_frame.Search().restart = value;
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

QWidget* MainFrameTreeCallback::Owner()
{
    return &m_frame;
}

bool MainFrameTreeCallback::TwoPaneMode() const
{
    return m_frame.TwoPaneMode();
}

void MainFrameTreeCallback::ActivatePane(Pane pane)
{
    m_frame.ActivatePane(pane);
}

void MainFrameTreeCallback::PostSwitchView(Pane pane)
{
    m_frame.PostSwitchView(pane);
}

void MainFrameTreeCallback::OnCommand(CommandId id)
{
    m_frame.OnCommand(id);
}

void MainFrameTreeCallback::EnableCommand(CommandId id, bool enable)
{
    m_frame.Bars().EnableCommand(id, enable);
}

void MainFrameTreeCallback::NewFolder(QTreeWidgetItem* item)
{
    m_frame.NewFolder(item);
}

void MainFrameTreeCallback::FindFromContextMenu()
{
    if (m_frame.Extensions().search)
        m_frame.Extensions().search->Find(m_frame.Host(), true);
}

void MainFrameTreeCallback::OpenNote(std::u16string_view uri, bool switchPane)
{
    m_frame.OpenNote(uri, switchPane ? 1 : 0);
}

void MainFrameTreeCallback::LoadNote(std::u16string_view uri, bool force)
{
    m_frame.LoadNote(uri, force);
}

ShownNote& MainFrameTreeCallback::NoteShown()
{
    return m_frame.DetailView();
}

bool MainFrameTreeCallback::IsCurrentNote(std::u16string_view uri) const
{
    return m_frame.Memos().IsCurrentNote(uri);
}

bool MainFrameTreeCallback::SaveIfModified(int* answer, bool saveAsNew)
{
    return m_frame.Memos().SaveIfModified(answer, saveAsNew);
}

bool MainFrameTreeCallback::ClearMemo()
{
    return m_frame.Memos().ClearMemo();
}

bool MainFrameTreeCallback::CloseWithQuestion()
{
    return m_frame.Memos().CloseWithQuestion();
}

void MainFrameTreeCallback::SetSelectionMoved(bool moved)
{
    m_frame.Memos().SetSelectionMoved(moved);
}

QWidget* MainFrameSearchHost::Owner()
{
    return &m_frame;
}

Pane MainFrameSearchHost::ActivePane() const
{
    return m_frame.ActivePane();
}

void MainFrameSearchHost::ActivatePane(Pane pane)
{
    m_frame.ActivatePane(pane);
}

SearchState& MainFrameSearchHost::Search()
{
    return m_frame.Search();
}

void MainFrameSearchHost::SetSearchEngine(std::unique_ptr<SearchEngine> engine)
{
    m_frame.Memos().SetSearchEngine(std::move(engine));
    m_frame.Bars().EnableFindAgain();
}

void MainFrameTreeCallback::RememberTrashed(std::u16string_view uri, const TrashEntry& entry)
{
    m_frame.RememberTrashed(uri, entry);
}

bool MainFrameSearchHost::FindInNote(bool restart, bool forward, bool report)
{
    return m_frame.DetailView().FindInNote(restart, forward, report);
}

bool MainFrameSearchHost::SelectedUri(std::u16string& uri) const
{
    return m_frame.TreeView().GetURI(nullptr, uri);
}

void MainFrameSearchHost::ShowItemByPath(std::u16string_view path, bool select, bool open)
{
    m_frame.TreeView().ShowItemByPath(path, select, open);
}

bool MainFrameSearchHost::InsertVirtualFolder()
{
    return m_frame.TreeView().InsertVirtualFolder();
}

VFManager* MainFrameSearchHost::VirtualFolders()
{
    return m_frame.VirtualFolders();
}

Repository& MainFrameSearchHost::Store()
{
    return m_frame.TreeView().Store();
}

PasswordManager& MainFrameSearchHost::Passwords()
{
    return m_frame.Passwords();
}

bool MainFrameSearchHost::HasPassword() const
{
    return ::HasPassword(m_frame.Passwords());
}

void MainFrameSearchHost::StartPasswordTimer(int periodMs)
{
    m_frame.StartPasswordTimer(periodMs);
}
