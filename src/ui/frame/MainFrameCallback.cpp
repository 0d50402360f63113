// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/MainFrameCallback.h"

#include "search/SearchEngine.h"
#include "ui/frame/MemoManager.h"
#include "ui/frame/PasswordAdapter.h"
#include "ui/panes/MemoSelectView.h"

// Three adapters let the detail pane, the tree pane and the search extension reach the frame
// through narrow interfaces. Most calls go straight on to the frame, the memo manager or a pane.
// The search state and engine live in the memo manager, so what the search host sets is what the
// editor's callback reads.
void MainFrameCallback::OnGetFocus(MemoDetailsView& view)
{
    // The frame counts as created only once OnCreate has succeeded, so focus arriving during
    // construction changes no commands.
    if (!m_panes.IsCreated() || !m_panes.TwoPaneMode())
        return;
    m_panes.FocusActivePane(kDetailPane);
    for (CommandId id :
        { cmd::Delete, cmd::Rename, cmd::Encrypt, cmd::Decrypt, cmd::NewFolder, cmd::QuickFilter })
        m_commands.EnableCommand(id, false);
    for (CommandId id : { cmd::Cut, cmd::Copy, cmd::Paste })
        m_commands.EnableCommand(id, true);
    view.NotifyModifyStatus();
}

void MainFrameCallback::OnModifyChanged(MemoDetailsView& view)
{
    // The frame derives the status text, the Save command and the title's mark from this one flag.
    m_indicators.SetModified(view.IsModify());
}

void MainFrameCallback::OnReadOnlyChanged(MemoDetailsView& view)
{
    m_indicators.SetReadOnlyIndicator(view.IsReadOnly());
}

void MainFrameCallback::SetSearchRestart(bool value)
{
    m_memos.Search().restart = value;
}

SearchEngine* MainFrameCallback::GetSearchEngine()
{
    return m_memos.GetSearchEngine();
}

std::optional<std::u16string> MainFrameCallback::GetCurrentFolderPath()
{
    std::u16string path;
    // Failure becomes nullopt, so callers can tell it from an empty path.
    if (!m_memos.GetCurrentSelectedPath(path))
        return std::nullopt;
    return path;
}

QWidget* MainFrameTreeCallback::Owner()
{
    return m_panes.Owner();
}

bool MainFrameTreeCallback::TwoPaneMode() const
{
    return m_panes.TwoPaneMode();
}

void MainFrameTreeCallback::ActivatePane(Pane pane)
{
    m_panes.ActivatePane(pane);
}

void MainFrameTreeCallback::PostSwitchView(Pane pane)
{
    m_panes.PostSwitchView(pane);
}

void MainFrameTreeCallback::OnCommand(CommandId id)
{
    m_actions.OnCommand(id);
}

void MainFrameTreeCallback::EnableCommand(CommandId id, bool enable)
{
    m_commands.EnableCommand(id, enable);
}

void MainFrameTreeCallback::NewFolder(QTreeWidgetItem* item)
{
    m_actions.NewFolder(item);
}

void MainFrameTreeCallback::FindFromContextMenu()
{
    m_actions.FindFromContextMenu();
}

void MainFrameTreeCallback::OpenNote(std::u16string_view uri, bool switchPane)
{
    // With 1 the frame goes on to load an encrypted note even when no password is held, and
    // activates the detail pane. With 0 it skips such a note, and in two-pane mode leaves the
    // active pane alone.
    m_actions.OpenNote(uri, switchPane ? 1 : 0);
}

void MainFrameTreeCallback::LoadNote(std::u16string_view uri, bool force)
{
    // Unlike OpenNote, this never activates the detail pane, whatever `force` is.
    m_actions.LoadNote(uri, force);
}

ShownNote& MainFrameTreeCallback::NoteShown()
{
    return m_detailView;
}

bool MainFrameTreeCallback::IsCurrentNote(std::u16string_view uri) const
{
    return m_memos.IsCurrentNote(uri);
}

bool MainFrameTreeCallback::SaveIfModified(int* answer, bool saveAsNew)
{
    // True is not enough to go on: `answer` may still hold kAnswerCancel.
    return m_memos.SaveIfModified(answer, saveAsNew);
}

bool MainFrameTreeCallback::ClearMemo()
{
    return m_memos.ClearMemo();
}

bool MainFrameTreeCallback::CloseWithQuestion()
{
    return m_memos.CloseWithQuestion();
}

void MainFrameTreeCallback::SetSelectionMoved(bool moved)
{
    m_memos.SetSelectionMoved(moved);
}

void MainFrameTreeCallback::RememberTrashed(std::u16string_view uri, const TrashEntry& entry)
{
    m_actions.RememberTrashed(uri, entry);
}

QWidget* MainFrameSearchHost::Owner()
{
    return m_parts.panes.Owner();
}

Pane MainFrameSearchHost::ActivePane() const
{
    return m_parts.panes.ActivePane();
}

void MainFrameSearchHost::ActivatePane(Pane pane)
{
    m_parts.panes.ActivatePane(pane);
}

SearchState& MainFrameSearchHost::Search()
{
    return m_parts.memos.Search();
}

void MainFrameSearchHost::SetSearchEngine(std::unique_ptr<SearchEngine> engine)
{
    // Ownership passes to the memo manager before find again is enabled. The restart and
    // started-in-tree flags stay as they are; callers set them through Search().
    m_parts.memos.SetSearchEngine(std::move(engine));
    m_parts.commands.EnableFindAgain();
}

bool MainFrameSearchHost::FindInNote(bool restart, bool forward, bool report)
{
    return m_parts.detailView.FindInNote(restart, forward, report);
}

bool MainFrameSearchHost::SelectedUri(std::u16string& uri) const
{
    return m_parts.treeView.GetURI(nullptr, uri);
}

void MainFrameSearchHost::ShowItemByPath(std::u16string_view path, bool select, bool open)
{
    m_parts.treeView.ShowItemByPath(path, select, open);
}

bool MainFrameSearchHost::InsertVirtualFolder()
{
    return m_parts.treeView.InsertVirtualFolder();
}

VFManager* MainFrameSearchHost::VirtualFolders()
{
    // The frame keeps ownership; this is a plain pointer.
    return m_parts.virtualFolders;
}

Repository& MainFrameSearchHost::Store()
{
    return m_parts.treeView.Store();
}

PasswordManager& MainFrameSearchHost::Passwords()
{
    return m_parts.passwords;
}

bool MainFrameSearchHost::HasPassword() const
{
    // The `::` is needed: a bare HasPassword would find this member, which takes no argument.
    return ::HasPassword(m_parts.passwords);
}

void MainFrameSearchHost::StartPasswordTimer(int periodMs)
{
    m_parts.actions.StartPasswordTimer(periodMs);
}
