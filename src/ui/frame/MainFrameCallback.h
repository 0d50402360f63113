// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panes' links back to the frame. Each is given only the parts of the window it uses
// (FrameInterfaces.h) and the parts it works on.
#include "ui/frame/FrameExtensions.h"
#include "ui/frame/FrameInterfaces.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoSelectViewCallback.h"

class MemoManager;
class MemoSelectView;

// The detail view's: focus, modification, read-only state, the search-restart flag, the
// search engine and the current folder.
class MainFrameCallback : public MemoDetailsViewCallback
{
public:
    MainFrameCallback(FramePanes& panes, FrameIndicators& indicators, FrameCommandState& commands,
        MemoManager& memos)
        : m_panes(panes)
        , m_indicators(indicators)
        , m_commands(commands)
        , m_memos(memos)
    { }

    void OnGetFocus(MemoDetailsView& view) override;
    void OnModifyChanged(MemoDetailsView& view) override;
    void OnReadOnlyChanged(MemoDetailsView& view) override;
    void SetSearchRestart(bool value) override;
    SearchEngine* GetSearchEngine() override;
    // Empty if no folder can be worked out from the open note or the selection.
    std::optional<std::u16string> GetCurrentFolderPath() override;

private:
    FramePanes& m_panes;
    FrameIndicators& m_indicators;
    FrameCommandState& m_commands;
    MemoManager& m_memos;
};

// The tree view's: pane switching, commands, opening notes and the note of the detail pane.
class MainFrameTreeCallback : public MemoSelectViewCallback
{
public:
    MainFrameTreeCallback(FramePanes& panes, FrameActions& actions, FrameCommandState& commands,
        MemoManager& memos, MemoDetailsView& detailView)
        : m_panes(panes)
        , m_actions(actions)
        , m_commands(commands)
        , m_memos(memos)
        , m_detailView(detailView)
    { }

    QWidget* Owner() override;
    bool TwoPaneMode() const override;
    void ActivatePane(Pane pane) override;
    void PostSwitchView(Pane pane) override;
    void OnCommand(CommandId id) override;
    void EnableCommand(CommandId id, bool enable) override;
    void NewFolder(QTreeWidgetItem* item) override;
    void FindFromContextMenu() override;
    void OpenNote(std::u16string_view uri, bool switchPane) override;
    void LoadNote(std::u16string_view uri, bool force) override;
    ShownNote& NoteShown() override;
    bool IsCurrentNote(std::u16string_view uri) const override;
    bool SaveIfModified(int* answer, bool saveAsNew) override;
    bool ClearMemo() override;
    bool CloseWithQuestion() override;
    void SetSelectionMoved(bool moved) override;
    void RememberTrashed(std::u16string_view uri, const TrashEntry& entry) override;

private:
    FramePanes& m_panes;
    FrameActions& m_actions;
    FrameCommandState& m_commands;
    MemoManager& m_memos;
    MemoDetailsView& m_detailView;
};

// The parts of the window the search host reaches.
struct SearchHostParts
{
    FramePanes& panes;
    FrameActions& actions;
    FrameCommandState& commands;
    MemoManager& memos;
    MemoDetailsView& detailView;
    MemoSelectView& treeView;
    VFManager* virtualFolders;
    PasswordManager& passwords;
};

// The search extension's: the panes, the search state and the password manager.
class MainFrameSearchHost : public SearchHost
{
public:
    explicit MainFrameSearchHost(const SearchHostParts& parts)
        : m_parts(parts)
    { }

    QWidget* Owner() override;
    Pane ActivePane() const override;
    void ActivatePane(Pane pane) override;
    SearchState& Search() override;
    void SetSearchEngine(std::unique_ptr<SearchEngine> engine) override;
    bool FindInNote(bool restart, bool forward, bool report) override;
    bool SelectedUri(std::u16string& uri) const override;
    void ShowItemByPath(std::u16string_view path, bool select, bool open) override;
    bool InsertVirtualFolder() override;
    VFManager* VirtualFolders() override;
    Repository& Store() override;
    PasswordManager& Passwords() override;
    bool HasPassword() const override;
    void StartPasswordTimer(int periodMs) override;

private:
    SearchHostParts m_parts;
};
