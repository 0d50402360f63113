// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: creation, the notes it opens and closes, the password time-out, the
// close sequence and the saved placement, the toggles and the indicators. The layout is in
// MainFrameLayout.cpp, the commands in MainFrameCommands.cpp.
#include "ui/frame/MainFrame.h"
#include "messages/MessageIds.h"
#include "ui/common/Notices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTextBlock>

#include "crypt/PasswordManager.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "settings/StoreOptions.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "ui/common/QtText.h"
#include "ui/crypt/PasswordSetup.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/DeleteUndo.h"
#include "ui/frame/LiveFilterFrameCallback.h"
#include "ui/frame/MainFrameCallback.h"
#include "ui/frame/MemoManager.h"
#include "ui/frame/MessageLoop.h"
#include "ui/frame/NoteNavigation.h"
#include "ui/frame/PasswordAdapter.h"
#include "ui/frame/StatusBar.h"
#include "ui/frame/WindowPlacement.h"
#include "ui/panes/FontSettings.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/Spelling.h"
#include "ui/panes/TreeImages.h"
#include "vfolder/VFManager.h"

MainFrame::MainFrame(FrameServices services)
    : m_settings(services.settings)
    , m_store(services.store)
    , m_passwords(services.passwords)
{
    setObjectName(QStringLiteral("VelluMainFrmWnd"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The gap between the panes shows the frame itself: the splitter.
    setAutoFillBackground(true);
    m_passwordTimer.setSingleShot(false);
    connect(&m_passwordTimer, &QTimer::timeout, this, [this] { OnTimer(kPasswordTimerId); });
}

MainFrame::~MainFrame()
{
    m_passwords.ForgetPassword();
    // The manager outlives the window: it must not reach the window's timer after this.
    (void)m_passwords.Init(nullptr, nullptr, {});
    // The tree's items refer to the memo manager: they go first.
    m_deleteUndo.reset();
    delete m_treeView;
    m_treeView = nullptr;
}

SearchHost& MainFrame::Host()
{
    if (!m_searchHost)
        m_searchHost = std::make_unique<MainFrameSearchHost>(SearchHostParts { *this, *this, *this,
            *m_memoManager, *m_detailView, *m_treeView, m_vfManager.get(), m_passwords });
    return *m_searchHost;
}

void MainFrame::SetExtensions(FrameExtensions extensions)
{
    m_extensions = std::move(extensions);
}

bool MainFrame::TwoPaneMode() const
{
    return m_settings.useTwoPane != 0;
}

bool MainFrame::Create(std::u16string_view title, bool show)
{
    m_memoManager = std::make_unique<MemoManager>(m_settings, m_store);
    m_detailView = std::make_unique<MemoDetailsView>(
        std::make_unique<MainFrameCallback>(*this, *this, *this, *m_memoManager), m_settings);
    m_vfManager = std::make_unique<VFManager>();
    if (!m_vfManager->Init())
        return false;
    setWindowTitle(QStringLiteral("[*]") + ToQString(title));
    setWindowIcon(ResourceIcon(QStringLiteral("vellu")));
    bool maximized = false;
    if (!testAttribute(Qt::WA_Resized)) {
        resize(760, 520);
        maximized = RestorePlacement();
    }
    if (!OnCreate())
        return false;
    m_created = true;
    // The session ends (logout): nobody may be there to answer, and the process may not
    // live to see a close, so the open note is saved now.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager&) { (void)OnSessionEnd(); });
    if (show) {
        // Shown at its normal rectangle first, so that un-maximising returns to it.
        this->show();
        FitFrameTo(m_restoredFrame);
        if (maximized)
            showMaximized();
        FocusActivePane(kNoPane);
    }
    return true;
}

// Without a stored rectangle, or when clamping yields none, m_restoredFrame stays empty and
// FitFrameTo later does nothing. The maximised flag is read in either case.
bool MainFrame::RestorePlacement()
{
    if (std::optional<WinSize> stored = LoadWinSize()) {
        if (std::optional<QRect> rect
            = ClampToScreens(FrameRectOf(*stored), AvailableScreenAreas())) {
            m_restoredFrame = *rect;
            move(rect->topLeft());
            resize(rect->size());
        }
    }
    return LoadWinMaximized();
}

void MainFrame::FitFrameTo(QRect frame)
{
    // The stored rectangle includes the window's frame, known only once it is shown.
    QSize margins = frameGeometry().size() - size();
    if (frame.isEmpty() || margins.isEmpty())
        return;
    // resize() sets the size without the frame while move() places the frame's corner. A stored
    // frame of 800 by 600 with margins of 2 by 30 gives an inner size of 798 by 570.
    resize(frame.size() - margins);
    move(frame.topLeft());
}

bool MainFrame::OnCreate()
{
    m_checkTimer = InitPasswordManager(m_passwords, *this);
    m_memoManager->SetPasswordManager(&m_passwords);
    m_bars = std::make_unique<CommandBarManager>();

    Property& property = m_settings;
    if (!property.Load() || !property.IsComplete()) {
        if (m_extensions.settings) {
            ModalUiScope modal;
            if (!m_extensions.settings->RunPropertySheet(this, u"", true)) {
                PostQuit(1);
                return false;
            }
        }
    }
    SetPasswordTimeout(m_passwords, property.passTimeOut);
    RepositoryOptions options = StoreOptionsFrom(property);
    (void)m_store.Init(property.rootFolder, options);
    // A password change stopped by a crash is finished before any note is opened.
    OfferToFinishPasswordChange(this, &m_passwords, { m_settings, m_store });

    m_bars->Create(this, [this](CommandId id) { OnCommand(id); });
    SetNewIndicator(TwoPaneMode());
    SetModified(false);
    m_bars->CheckMenuItem(cmd::StatusBar, !property.hideStatusBar);
    m_bars->ShowStatusBar(!property.hideStatusBar);
    m_bars->CheckCommand(cmd::TwoPanes, TwoPaneMode());

    QFont detailsFont;
    bool hasDetailsFont = MakeSettingFont(property.detailsViewFont, detailsFont);
    if (!m_detailView->Create(this, hasDetailsFont ? &detailsFont : nullptr))
        return false;
    m_detailView->SetCommandPoster([this](int id) { PostCommand(CommandId(id)); });
    if (!property.wrapText)
        SetWrapText(false);
    else
        m_bars->CheckMenuItem(cmd::WrapText, true);

    m_treeView = new MemoSelectView(this, m_store, m_settings);
    QFont treeFont;
    if (MakeSettingFont(property.selectViewFont, treeFont))
        m_treeView->setFont(treeFont);
    m_memoManager->Init(m_detailView.get(), m_treeView, *this, *this, *this);
    m_treeCallback = std::make_unique<MainFrameTreeCallback>(
        *this, *this, *this, *m_memoManager, *m_detailView);
    m_treeView->SetCallback(m_treeCallback.get());
    m_deleteUndo = std::make_unique<DeleteUndo>(m_store, *m_treeView, this);
    m_bars->EnableCommand(cmd::UndoDelete, false);
    m_treeView->InitTree(m_vfManager.get());
    m_liveFilter = new LiveFilterPane(*m_treeView,
        std::make_unique<LiveFilterFrameCallback>(
            *this, *this, *m_memoManager, *m_detailView, m_passwords));

    if (TwoPaneMode()) {
        m_autoSelectCopy = property.autoSelectMode;
        m_singleClickCopy = property.singleClickMode;
    }
    std::optional<WinSize> stored = LoadWinSize();
    m_treeWidth = stored ? stored->paneWidth : width() / 3;
    m_detailView->SetMemo(u"", 0, false);
    if (TwoPaneMode())
        m_memoManager->ClearMemo();
    ActivatePane(kTreePane);

    CreateNavigation();

    if (std::optional<std::vector<std::u16string>> bookmarks = LoadBookmarkList())
        RebuildBookmarkMenu(*bookmarks);

    NoteURI defaultNote;
    if (!property.defaultNote.empty() && defaultNote.Init(property.defaultNote))
        m_treeView->ShowItemByURI(property.defaultNote, true, true);
    return true;
}

// ---- indicators ----

void MainFrame::SetNewIndicator(bool on)
{
    if (m_bars)
        m_bars->SetStatusText(2, on ? MessageText(kMsgNew) : QString());
    UpdateTitle();
}

// Keeps the signs of unsaved changes in step: status part 3, the Save command, and Qt's modified
// flag, which controls the star in the title.
void MainFrame::SetModified(bool modified)
{
    if (!m_bars)
        return;
    m_bars->SetStatusText(3, modified ? MessageText(kMsgUpdate) : QString());
    m_bars->EnableCommand(cmd::Save, modified);
    setWindowModified(modified);
    UpdateTitle();
}

void MainFrame::UpdateTitle()
{
    // Qt adds " — Vellu" (the display name) and shows "[*]" as "*" while modified.
    QString note = QStringLiteral("Vellu");
    const std::optional<std::u16string>& current
        = m_detailView ? m_detailView->GetURI() : std::optional<std::u16string>();
    NoteURI uri;
    std::u16string name;
    if (current && uri.Init(*current) && uri.IsLeaf() && uri.GetBaseName(name)) {
        // A random file name says nothing: its headline is the note's first line, as the
        // tree shows it.
        if (name.ends_with(u".chs") && m_detailView->ActiveEditor()) {
            QString first = m_detailView->ActiveEditor()->document()->firstBlock().text().trimmed();
            if (!first.isEmpty()) {
                setWindowTitle(QStringLiteral("[*]") + first);
                return;
            }
        }
        for (std::u16string_view extension : { u".txt", u".chi", u".chs" }) {
            if (name.size() > extension.size() && name.ends_with(extension)) {
                name.resize(name.size() - extension.size());
                break;
            }
        }
        note = ToQString(name);
    }
    setWindowTitle(QStringLiteral("[*]") + note);
}

void MainFrame::SetReadOnlyIndicator(bool on)
{
    if (m_bars)
        m_bars->SetStatusText(1, on ? MessageText(kMsgView) : QString());
}

int MainFrame::ShowMessage(std::u16string_view text, std::u16string_view caption, uint32_t style)
{
    return ShowMessageBox(ToOwner(this), text, caption, style);
}

SearchState& MainFrame::Search()
{
    return m_memoManager->Search();
}

void MainFrame::EnableCommand(CommandId id, bool enable)
{
    if (m_bars)
        m_bars->EnableCommand(id, enable);
}

void MainFrame::EnableFindAgain()
{
    if (m_bars)
        m_bars->EnableFindAgain();
}

void MainFrame::FindFromContextMenu()
{
    if (m_extensions.search)
        m_extensions.search->Find(Host(), true);
}

void MainFrame::ShowSaveFailed(bool withOwner)
{
    ErrorCode error = GetLastError();
    ShowNotices(withOwner ? ToOwner(this) : nullptr);
    std::u16string text = FromQString(FailureText(kMsgSaveFailed, error));
    ShowMessageBox(withOwner ? ToOwner(this) : nullptr, text, u"ERROR", MB_ICONERROR);
}

// ---- notes ----

void MainFrame::OpenNote(std::u16string_view text, uint32_t flags)
{
    NoteURI uri;
    if (!uri.Init(text))
        return;
    if (!(flags & 1) && uri.IsEncrypted() && !HasPassword(m_passwords))
        return;
    (void)m_memoManager->LoadMemo(text);
    NoteOpened();
    SetNewIndicator(false);
    if (!(TwoPaneMode() && !(flags & 1)))
        ActivatePane(kDetailPane);
}

void MainFrame::LoadNote(std::u16string_view text, bool force)
{
    NoteURI uri;
    if (!uri.Init(text))
        return;
    if (!force && uri.IsEncrypted() && !HasPassword(m_passwords))
        return;
    (void)m_memoManager->LoadMemo(text);
    NoteOpened();
    SetNewIndicator(false);
}

// With `ask` the user may be questioned about changes; without it they are saved unasked, as the
// password time-out needs. After a successful save or a "no", what stays on the screen depends on
// the pane mode and on whether the note is encrypted.
bool MainFrame::CloseNote(bool ask)
{
    int answer = MemoManager::kAnswerGoOn;
    bool saved = true;
    if (ask) {
        // Holding Shift answers "no" in advance: the changes are dropped and no question appears.
        if (MessageLoopFilter::CommandModifiers() & Qt::ShiftModifier)
            answer = MemoManager::kAnswerNo;
        else
            saved = m_memoManager->SaveIfModified(&answer, false);
    } else {
        saved = m_memoManager->SaveIfModified(nullptr, true);
    }
    if (!saved) {
        ShowSaveFailed(true);
        ActivatePane(kDetailPane);
        return false;
    }
    if (answer == MemoManager::kAnswerCancel)
        return false;
    ActivatePane(kTreePane);
    const std::optional<std::u16string>& current = m_detailView->GetURI();
    if (!TwoPaneMode()) {
        m_memoManager->ClearMemo();
        SetNewIndicator(false);
    } else if (answer == MemoManager::kAnswerNo) {
        // The note stays visible in two panes, so it is loaded again to replace the rejected
        // edits. The URI is passed as a copy because `current` refers to the view's own value,
        // which loading may change.
        if (current)
            OpenNote(std::u16string(*current), 0);
        else
            m_memoManager->ClearMemo();
    } else if (current) {
        NoteURI uri;
        if (!uri.Init(*current))
            return true;
        // A plain note may stay on show beside the tree, but an encrypted one is cleared so that
        // its text does not remain readable.
        if (uri.IsEncrypted())
            m_memoManager->ClearMemo();
    }
    FocusActivePane(kNoPane);
    return true;
}

void MainFrame::OnTimer(int timerId)
{
    if (timerId == kPasswordTimerId) {
        CheckPasswordTimeout(m_passwords);
        return;
    }
    if (timerId != 0)
        return;
    // In two panes the note is on the screen whichever pane has the focus.
    const std::optional<std::u16string>& current = m_detailView->GetURI();
    if ((m_activePane != kTreePane || TwoPaneMode()) && current) {
        NoteURI uri;
        if (!uri.Init(*current))
            return;
        if (uri.IsEncrypted())
            CloseNote(false);
    }
    ForgetPassword(m_passwords);
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // Once m_closing is set the close sequence has already run, so a further close event is
    // accepted without saving everything again.
    if (m_closing || OnClose())
        event->accept();
    else
        event->ignore();
}

bool MainFrame::OnSessionEnd()
{
    if (!m_created)
        return true;
    // No question at all: the changes are saved, beside the file when another program
    // changed it meanwhile.
    if (!m_memoManager->SaveIfModified(nullptr, false, MemoManager::SaveOccasion::Unattended))
        return false;
    SavePlacement();
    if (m_extensions.bookmarks)
        (void)SaveBookmarkList(m_extensions.bookmarks->Serialize());
    return m_settings.Save();
}

void MainFrame::EndSession()
{
    if (m_closing)
        return;
    if (!m_created) {
        // Told to end while starting (the first-run sheet may be up): nothing is held yet.
        m_closing = true;
        PostQuit(0);
        return;
    }
    (void)OnSessionEnd();
    ForgetPassword(m_passwords);
    m_closing = true;
    PostQuit(0);
}

bool MainFrame::OnClose()
{
    if (!m_created)
        return true;
    int answer = 0;
    // Nobody may be there to answer about a file changed elsewhere: keep both.
    if (!m_memoManager->SaveIfModified(&answer, false, MemoManager::SaveOccasion::Unattended)) {
        ShowSaveFailed(true);
        ActivatePane(kDetailPane);
        return false;
    }
    if (answer == MemoManager::kAnswerCancel)
        return false;
    Property& property = m_settings;
    ForgetPassword(m_passwords);
    SavePlacement();
    (void)SaveWinMaximized(isMaximized());
    (void)property.SaveHideStatusBar();
    (void)property.SaveWrapText();
    RebarBandInfo bands[2];
    m_bars->GetBandLayout(bands);
    (void)SaveRebarPos(bands, 2);
    if (m_extensions.bookmarks)
        (void)SaveBookmarkList(m_extensions.bookmarks->Serialize());
    if (!property.Save())
        ShowMessageBox(ToOwner(this), MessageView(kMsgSaveOptionsFailed), u"ERROR", MB_ICONERROR);
    m_closing = true;
    PostQuit(0);
    return true;
}

void MainFrame::PostQuit(int code)
{
    // Stored before the signal is sent, so that receivers already see HasQuit() as true.
    m_quitCode = code;
    emit QuitRequested(code);
}

void MainFrame::SavePlacement()
{
    // A maximised window keeps the rectangle it returns to, with its frame.
    QRect rect = frameGeometry();
    if (isMaximized() || isFullScreen()) {
        QRect frame = frameGeometry();
        QRect inner = geometry();
        // Adds the current frame's margins to the normal inner rectangle. If the frame's top is 0
        // and the inner top 30, a normal top of 130 is stored as 100.
        rect = normalGeometry().adjusted(frame.left() - inner.left(), frame.top() - inner.top(),
            frame.right() - inner.right(), frame.bottom() - inner.bottom());
    }
    uint16_t pane;
    // The tree width counts only while both panes are shown. In one-pane mode the stored width is
    // written back unchanged, or a third of the window's width if there is none.
    if (TwoPaneMode()) {
        pane = uint16_t(m_treeWidth);
    } else if (std::optional<WinSize> stored = LoadWinSize()) {
        pane = stored->paneWidth;
    } else {
        pane = uint16_t(rect.width() / 3);
    }
    WinSize size;
    size.left = rect.left();
    size.top = rect.top();
    // QRect's right() is the last pixel inside, while the stored edge lies one past it: left 100
    // and width 800 give right() 899, stored as 900.
    size.right = rect.right() + 1;
    size.bottom = rect.bottom() + 1;
    size.paneWidth = pane;
    (void)SaveWinSize(size);
}

void MainFrame::ToggleTwoPanes()
{
    bool on = !TwoPaneMode();
    m_bars->CheckCommand(cmd::TwoPanes, on);
    if (!on)
        SavePlacement();
    // One pane lets the selection wander from the open note; two panes show both at
    // once, so the open note's item becomes the selection (chosen while still in one
    // pane, where a selection asks nothing and loads nothing).
    const std::optional<std::u16string> open = m_detailView->GetURI();
    NoteURI note;
    if (on && open && note.Init(*open)) {
        // Its folders, the root too, are opened first (outermost first): the item may
        // not be read yet.
        std::vector<std::u16string> folders;
        NoteURI at = note;
        NoteURI parent;
        while (!at.IsRoot() && at.GetParent(parent)) {
            folders.emplace_back(parent.GetFullURI());
            at = parent;
        }
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            m_treeView->ExpandItem(m_treeView->GetItemFromURI(*it));
        if (QTreeWidgetItem* item = m_treeView->GetItemFromURI(*open))
            m_treeView->SelectItem(item);
    }
    (void)m_settings.SetUseTwoPane(on);
    Layout();
    FocusActivePane(kNoPane);
}

void MainFrame::ToggleStatusBar()
{
    Property& property = m_settings;
    property.hideStatusBar = property.hideStatusBar ? 0 : 1;
    m_bars->CheckMenuItem(cmd::StatusBar, !property.hideStatusBar);
    PlaceBarsAndStatus();
    Layout();
}

// SwitchWrap is not told which state is wanted, so `wrap` decides only the menu mark. The caller
// must pass the state that the switch leads to. On failure the mark stays as it was.
void MainFrame::SetWrapText(bool wrap)
{
    if (m_detailView->SwitchWrap())
        m_bars->CheckMenuItem(cmd::WrapText, wrap);
    else
        ShowMessageBox(nullptr, MessageView(kMsgFoldingFailed), u"Vellu", MB_ICONERROR);
}

void MainFrame::OnHotKey(int hotKeyId)
{
    if (IsModalUiActive())
        return;
    // The key goes to the active pane alone; with kNoPane it is dropped.
    if (m_activePane == kTreePane)
        m_treeView->OnHotKey(hotKeyId);
    else if (m_activePane == kDetailPane)
        m_detailView->OnHotKey(hotKeyId);
}

void MainFrame::RaiseMainFrame()
{
    // Raising and activating do not restore a minimised window, so that is done first.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainFrame::OnRaiseRequest(bool newNote)
{
    RaiseMainFrame();
    // A question or dialog still open is answered first: a new note started under it
    // would ask its own question on top, about a note the open one is still deciding.
    if (QWidget* open = QApplication::activeModalWidget()) {
        open->raise();
        open->activateWindow();
        return;
    }
    if (newNote)
        PostCommand(cmd::NewMemo);
}
