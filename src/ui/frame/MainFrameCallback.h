// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panes' links back to the frame. The detail view's: focus, modification, read-only state, the
// search-restart flag, the search engine and the current folder.
#include "ui/frame/FrameExtensions.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoSelectViewCallback.h"

class MainFrame;

class MainFrameCallback : public MemoDetailsViewCallback
{
public:
    explicit MainFrameCallback(MainFrame& frame)
        : m_frame(frame)
    { }

    void OnGetFocus(MemoDetailsView& view) override;
    void OnModifyChanged(MemoDetailsView& view) override;
    void OnReadOnlyChanged(MemoDetailsView& view) override;
    void SetSearchRestart(bool value) override;
    SearchEngine* GetSearchEngine() override;
    std::optional<std::u16string> GetCurrentFolderPath() override;

private:
    MainFrame& m_frame;
};

// The tree view's: pane switching, commands, opening notes and the note of the detail pane.
class MainFrameTreeCallback : public MemoSelectViewCallback
{
public:
    explicit MainFrameTreeCallback(MainFrame& frame)
        : m_frame(frame)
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
    MainFrame& m_frame;
};

// The search extension's: the panes, the search state and the password manager.
class MainFrameSearchHost : public SearchHost
{
public:
    explicit MainFrameSearchHost(MainFrame& frame)
        : m_frame(frame)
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
    MainFrame& m_frame;
};
