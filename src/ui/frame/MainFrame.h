// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one top-level window: it owns the command bar (menu bar and buttons),
// the status bar, the tree pane and the detail pane, the memo manager, the virtual
// folder manager and the bookmark list, and uses the settings, the store and the password
// manager it is given; lays the panes out side by side with a 5-pixel splitter or one at
// a time; routes commands (active pane, then the frame, then the bookmarks); and on close
// saves the note, the placement and the settings.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/common/CommandIds.h"
#include "ui/frame/FrameExtensions.h"
#include "ui/frame/FrameInterfaces.h"
#include "ui/frame/FrameServices.h"
#include "ui/panes/Pane.h"

class CommandBarManager;
class DeleteUndo;
class LiveFilterPane;
class MainFrameSearchHost;
class MainFrameTreeCallback;
class MemoDetailsView;
class MemoManager;
class SearchState;
class MemoSelectView;
class NoteNavigation;
class Spelling;
class PasswordCheckTimer;
class PasswordManager;
class Property;
class Repository;
class VFManager;
class QLocalServer;
class QTreeWidgetItem;
class QUrl;
struct TrashEntry;

class MainFrame : public QWidget,
                  public FramePanes,
                  public FrameIndicators,
                  public FrameCommandState,
                  public FrameActions,
                  public FrameNoteHost
{
    Q_OBJECT

public:
    static constexpr int kSplitterWidth = 5;
    static constexpr int kPasswordTimerId = 104;

    // `services` stay the caller's and outlive the frame.
    explicit MainFrame(FrameServices services);
    ~MainFrame() override;

    // The settings and search UI (before Create).
    void SetExtensions(FrameExtensions extensions);

    // Builds the window (OnCreate runs inside) and shows it. False when the window could
    // not be made. ExitCode() tells whether the first-run sheet was cancelled.
    [[nodiscard]] bool Create(std::u16string_view title, bool show = true);
    // 0 after a normal close, 1 after a cancelled first-run sheet; -1 while running.
    [[nodiscard]] int QuitCode() const { return m_quitCode; }
    [[nodiscard]] bool HasQuit() const { return m_quitCode >= 0; }

    // FramePanes
    [[nodiscard]] QWidget* Owner() override { return this; }
    [[nodiscard]] bool IsCreated() const override { return m_created; }
    [[nodiscard]] bool TwoPaneMode() const override;
    void ActivatePane(Pane pane) override;
    void FocusActivePane(Pane pane) override;
    [[nodiscard]] Pane ActivePane() const override { return m_activePane; }
    void PostSwitchView(Pane pane) override;
    [[nodiscard]] PaneLayout LayoutKind() const { return m_layoutKind; }
    [[nodiscard]] int TreeWidth() const { return m_treeWidth; }
    void Layout();

    // FrameActions
    void OnCommand(CommandId id) override;
    void OpenNote(std::u16string_view uri, uint32_t flags) override;
    void LoadNote(std::u16string_view uri, bool force) override;
    void NewFolder(QTreeWidgetItem* treeItem) override;
    void RememberTrashed(std::u16string_view uri, const TrashEntry& entry) override;
    void FindFromContextMenu() override;
    void StartPasswordTimer(int periodMs) override;

    // FrameIndicators
    void SetModified(bool modified) override;
    void SetReadOnlyIndicator(bool on) override;

    // FrameCommandState
    void EnableCommand(CommandId id, bool enable) override;
    void EnableFindAgain() override;

    // FrameNoteHost
    bool CloseNote(bool ask) override;
    void OnTimer(int timerId);
    // The window's close sequence; false when closing was refused.
    bool OnClose();
    // The session is ending: the open note and the settings are saved without a question.
    bool OnSessionEnd();
    // The program is told to end (SIGTERM, SIGHUP, SIGINT): OnSessionEnd, then the loop
    // ends with 0.
    void EndSession();
    void SavePlacement();
    void ToggleTwoPanes();
    void ToggleStatusBar();
    void SetWrapText(bool wrap);
    void SetNewIndicator(bool on) override;
    void ShowSaveFailed(bool withOwner) override;
    // "[*]Note" for the note in the detail pane ("[*]Vellu" when none).
    void UpdateTitle();
    int ShowMessage(std::u16string_view text, std::u16string_view caption, uint32_t style);
    // Application buttons 193..197 (ignored while a modal dialog or box is up).
    void OnHotKey(int hotKeyId);
    // Brings the window to the front (a second start asks for it).
    void RaiseMainFrame();
    // Another start of the program asked the running one to come forward (and, with
    // `newNote`, to open a new note).
    void OnRaiseRequest(bool newNote);
    void PostCommand(CommandId id);
    void StopPasswordTimer();
    void RebuildBookmarkMenu(const std::vector<std::u16string>& stored);

    // The restart-search flag and the search-started-in-tree flag (find again).
    [[nodiscard]] SearchState& Search();

    // What the window is made of, for its message loop and for the tests and benchmarks
    // that look inside it. The panes' callbacks, the search host and the memo manager
    // get the interfaces of FrameInterfaces.h instead.
    [[nodiscard]] CommandBarManager& Bars() { return *m_bars; }
    [[nodiscard]] MemoSelectView& TreeView() { return *m_treeView; }
    [[nodiscard]] LiveFilterPane& LiveFilter() { return *m_liveFilter; }
    [[nodiscard]] MemoDetailsView& DetailView() { return *m_detailView; }
    [[nodiscard]] MemoManager& Memos() { return *m_memoManager; }
    [[nodiscard]] PasswordManager& Passwords() { return m_passwords; }
    [[nodiscard]] VFManager* VirtualFolders() { return m_vfManager.get(); }
    [[nodiscard]] NoteNavigation& Navigation() { return *m_navigation; }
    // Where links that are not notes go (the desktop's opener unless replaced).
    void SetUrlOpener(std::function<bool(const QUrl&)> open) { m_openUrl = std::move(open); }
    [[nodiscard]] Spelling& Spell() { return *m_spelling; }
    [[nodiscard]] FrameExtensions& Extensions() { return m_extensions; }
    // What the search extension sees of the frame.
    [[nodiscard]] SearchHost& Host();
    // The area the panes share (below the bands, above the status bar).
    [[nodiscard]] QRect PaneArea() const;

signals:
    // Emitted once the close sequence asked the program to end.
    void QuitRequested(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool OnCreate();
    // Applies the stored rectangle (clamped to the screens present); true when the window
    // was maximised when it closed.
    bool RestorePlacement();
    // Sizes the window so that its frame covers `frame` (nothing while it has no frame).
    void FitFrameTo(QRect frame);
    void DispatchCommand(CommandId id);
    bool OnFrameCommand(CommandId id);
    void OnNewMemo();
    void OnSave();
    void OnErasePassword();
    void OnOptions();
    void OnAddBookmark();
    void OnEditBookmarks();
    void OnVirtualFolder();
    void OnPrint();
    // Back, forward, File > Recent and Print in the File menu; the editors' links.
    void CreateNavigation();
    // Tells the navigation about the note the editor holds now.
    void NoteOpened();
    void PostQuit(int code);
    void PlaceBarsAndStatus();

    Property& m_settings;
    Repository& m_store;
    PasswordManager& m_passwords;
    std::unique_ptr<CommandBarManager> m_bars;
    MemoSelectView* m_treeView = nullptr;
    LiveFilterPane* m_liveFilter = nullptr; // a child of the tree view
    uint32_t m_autoSelectCopy = 0;
    uint32_t m_singleClickCopy = 0;
    std::unique_ptr<MemoDetailsView> m_detailView;
    std::unique_ptr<MemoManager> m_memoManager;
    std::unique_ptr<VFManager> m_vfManager;
    Pane m_activePane = kNoPane;
    PaneLayout m_layoutKind = kLayoutNone;
    bool m_dragging = false;
    int m_treeWidth = 0;
    FrameExtensions m_extensions;
    std::unique_ptr<MainFrameTreeCallback> m_treeCallback;
    std::unique_ptr<DeleteUndo> m_deleteUndo;
    std::unique_ptr<MainFrameSearchHost> m_searchHost;
    std::unique_ptr<NoteNavigation> m_navigation;
    std::function<bool(const QUrl&)> m_openUrl;
    std::unique_ptr<Spelling> m_spelling;

    std::unique_ptr<PasswordCheckTimer> m_checkTimer;
    QTimer m_passwordTimer;
    QRect m_restoredFrame;
    bool m_created = false;
    bool m_closing = false;
    int m_quitCode = -1;
};
