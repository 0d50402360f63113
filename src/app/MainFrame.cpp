/*
 * Runs the main window: it owns the managers, the bars and the two panes, wires them together and
 * decides which pane is shown, which has the focus and who gets a command. Create builds the
 * managers and calls OnCreate, which loads the settings, opens the repository and then builds bars
 * and panes, so SetExtensions has to come before it. The active pane (1 the tree, 2 the note) and
 * the two-pane setting together drive Layout, focus and command routing. A command goes to the
 * active pane first, then to the frame, then to the bookmarks. Closing a note, quitting, erasing
 * the password and opening the options all save edits first and stop if that fails.
 */
#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>

#include "app/CommandBarManager.h"
#include "app/MainFrameCallback.h"
#include "app/MemoManager.h"
#include "app/MessageLoop.h"
#include "app/PasswordAdapter.h"
#include "app/StatusBar.h"
#include "crypt/PasswordManager.h"
#include "platform/LastError.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "util/ui/AboutBox.h"
#include "util/ui/QtText.h"
#include "views/FontSettings.h"
#include "views/MemoDetailsView.h"
#include "views/MemoSelectView.h"
#include "views/TreeImages.h"
#include "vfolder/VFManager.h"

// Closing the window only hides it; the object stays alive until its owner destroys it. The
// password timer repeats until stopped and gets its period in StartPasswordTimer.
MainFrame::MainFrame()
{
    setObjectName(QStringLiteral("VelluMainFrmWnd"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The gap between the panes shows the frame itself: the splitter.
    setAutoFillBackground(true);
    m_passwordTimer.setSingleShot(false);
    connect(&m_passwordTimer, &QTimer::timeout, this, [this] { OnTimer(kPasswordTimerId); });
}

// The tree is deleted by hand because Qt would otherwise delete it as a child in the QWidget
// destructor, which runs after members such as m_memoManager are already gone.
MainFrame::~MainFrame()
{
    if (m_passwordManager)
        m_passwordManager->ForgetPassword();
    // The repository is shared and holds a plain pointer, so it is cleared before the manager
    // dies, but only if it still points at this frame's manager.
    if (Repository::Instance().GetPasswordManager() == m_passwordManager.get())
        Repository::Instance().SetPasswordManager(nullptr);
    // The tree's items refer to the memo manager: they go first.
    delete m_treeView;
    m_treeView = nullptr;
}

// Call before Create: OnCreate already uses the settings sheet and the bookmarks.
void MainFrame::SetExtensions(FrameExtensions extensions)
{
    m_extensions = std::move(extensions);
}

// Reads the setting afresh on each call, so a change through SetUseTwoPane takes effect at once.
// Code that needs the old mode must run before that change.
bool MainFrame::TwoPaneMode() const
{
    return Property::Instance().useTwoPane != 0;
}

// Returns false if the virtual folders or OnCreate fail. m_created is set only after OnCreate
// succeeds; until then focusInEvent leaves the focus alone and OnClose lets the window close
// without saving anything.
bool MainFrame::Create(std::u16string_view title, bool show)
{
    m_detailView = std::make_unique<MemoDetailsView>(std::make_unique<MainFrameCallback>(*this));
    m_memoManager = std::make_unique<MemoManager>();
    m_vfManager = std::make_unique<VFManager>();
    if (!m_vfManager->Init())
        return false;
    m_passwordManager = MakePasswordManager();
    setWindowTitle(ToQString(title));
    setWindowIcon(ResourceIcon(QStringLiteral("vellu")));
    // A size set before Create is kept; the default applies only if nobody has resized the window.
    if (!testAttribute(Qt::WA_Resized))
        resize(760, 520);
    if (!OnCreate())
        return false;
    m_created = true;
    if (show) {
        this->show();
        FocusActivePane(0);
    }
    return true;
}

// The order matters: settings before the repository, which needs the root folder; bars before
// panes, since SetWrapText ticks a menu item; and both panes before the memo manager's Init, which
// takes them.
bool MainFrame::OnCreate()
{
    m_checkTimer = InitPasswordManager(*m_passwordManager, *this);
    m_memoManager->SetPasswordManager(m_passwordManager.get());
    m_bars = std::make_unique<CommandBarManager>();

    Property& property = Property::Instance();
    // Missing or incomplete settings bring up the property sheet. If the user leaves it without
    // accepting, startup ends with quit code 1; with no settings extension, startup goes on with
    // the values at hand.
    if (!property.Load() || !property.IsComplete()) {
        if (m_extensions.settings) {
            ModalUiScope modal;
            if (!m_extensions.settings->RunPropertySheet(this, u"", true)) {
                PostQuit(1);
                return false;
            }
        }
    }
    RepositoryOptions options;
    options.keepTitle = property.keepTitle;
    options.keepCaret = property.keepCaret;
    options.useSafeFileName = property.useSafeFileName;
    (void)Repository::Instance().Init(property.rootFolder, options);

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
    m_detailView->SetManager(m_memoManager.get());
    m_detailView->SetCommandPoster([this](int id) { PostCommand(CommandId(id)); });
    // SetWrapText toggles the pane through SwitchWrap, which takes no target state. A new pane is
    // taken to be wrapping, so the toggle runs only when the setting is off; otherwise ticking the
    // menu is enough.
    if (!property.wrapText)
        SetWrapText(false);
    else
        m_bars->CheckMenuItem(cmd::WrapText, true);

    m_treeView = new MemoSelectView(this);
    QFont treeFont;
    if (MakeSettingFont(property.selectViewFont, treeFont))
        m_treeView->setFont(treeFont);
    // InitTree comes last, when the memo manager knows both panes and the tree knows its manager.
    m_memoManager->Init(m_detailView.get(), m_treeView, this);
    m_treeView->SetManager(m_memoManager.get());
    m_treeView->InitTree(m_vfManager.get());

    if (TwoPaneMode()) {
        m_autoSelectCopy = property.autoSelectMode;
        m_singleClickCopy = property.singleClickMode;
    }
    std::optional<WinSize> stored = LoadWinSize();
    // Must be set before ActivatePane below, which can run Layout with it. With nothing stored, a
    // window 760 wide gives the tree 253.
    m_treeWidth = stored ? stored->paneWidth : width() / 3;
    m_detailView->SetMemo(u"", 0, false);
    if (TwoPaneMode())
        m_memoManager->ClearMemo();
    ActivatePane(1);

    if (std::optional<std::vector<std::u16string>> bookmarks = LoadBookmarkList())
        RebuildBookmarkMenu(*bookmarks);

    // A default note that is not a valid URI is skipped and startup still succeeds.
    NoteURI defaultNote;
    if (!property.defaultNote.empty() && defaultNote.Init(property.defaultNote))
        m_treeView->ShowItemByURI(property.defaultNote, true, true);
    return true;
}

// ---- layout ----

QRect MainFrame::PaneArea() const
{
    // Before the bars exist both heights count as 0. With bands of 30 and a status bar of 20, a
    // 760 by 520 window leaves the rectangle (0, 30, 760, 470); a window too low for the bars
    // gives height 0, not a negative one.
    int bands = m_bars ? m_bars->BandsHeight() : 0;
    bool statusShown = m_bars && !Property::Instance().hideStatusBar;
    int status = statusShown ? m_bars->StatusHeight() : 0;
    return QRect(0, bands, width(), std::max(0, height() - bands - status));
}

// Does nothing until the bands exist, because resize events can arrive before OnCreate has built
// them. The status bar gets its place even when hidden.
void MainFrame::PlaceBarsAndStatus()
{
    if (!m_bars || !m_bars->Bands())
        return;
    int bands = m_bars->BandsHeight();
    m_bars->PlaceBands(QRect(0, 0, width(), bands));
    bool show = !Property::Instance().hideStatusBar;
    m_bars->ShowStatusBar(show);
    int status = m_bars->StatusHeight();
    m_bars->Status()->setGeometry(0, height() - status, width(), status);
}

// Kind 1 shows both panes, 2 the tree alone and 3 the note alone; two-pane mode wins over the
// active pane. Returns without effect until a pane is active and both views exist, so it can be
// called at any point of startup.
void MainFrame::Layout()
{
    int kind;
    if (TwoPaneMode())
        kind = 1;
    else if (m_activePane == 1)
        kind = 2;
    else if (m_activePane == 2)
        kind = 3;
    else
        return;
    if (!m_treeView || !m_detailView)
        return;
    PlaceBarsAndStatus();
    QRect area = PaneArea();
    int x0 = area.left();
    int y0 = area.top();
    // QRect::right() is the last column inside, so 1 is added: for a width of 760 it is 759 and w
    // is 760.
    int w = area.right() + 1;
    int h = area.height();
    switch (kind) {
    case 1:
        m_treeView->setGeometry(x0, y0, m_treeWidth, h);
        // The strip of kSplitterWidth between the panes is left uncovered, so the frame itself
        // gets the mouse there and can drag it. With w 760 and a tree width of 253, the note gets
        // 507 less the strip.
        m_detailView->Move(m_treeWidth + kSplitterWidth, y0, w - m_treeWidth - kSplitterWidth, h);
        m_treeView->show();
        m_detailView->Show(true);
        setCursor(Qt::SplitHCursor);
        break;
    // The hidden pane is given the full area as well, so it already has the right size when it is
    // shown.
    case 2:
        m_treeView->setGeometry(x0, y0, w, h);
        m_detailView->Move(x0, y0, w, h);
        m_detailView->Show(false);
        m_treeView->show();
        unsetCursor();
        break;
    default:
        m_treeView->setGeometry(x0, y0, w, h);
        m_detailView->Move(x0, y0, w, h);
        m_detailView->Show(true);
        m_treeView->hide();
        unsetCursor();
        break;
    }
    m_layoutKind = kind;
}

// The bars are placed here as well as in Layout, because Layout returns early while there is no
// active pane or a view is missing.
void MainFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceBarsAndStatus();
    Layout();
}

// A left press that reaches the frame in two-pane mode starts a splitter drag. Grabbing the mouse
// keeps the moves and the release coming here while the pointer is over a pane; mouseReleaseEvent
// must release it.
void MainFrame::mousePressEvent(QMouseEvent* event)
{
    if (!TwoPaneMode() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    grabMouse();
}

void MainFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (!TwoPaneMode() || !(m_dragging || (event->buttons() & Qt::LeftButton))) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    QPoint p = event->position().toPoint();
    // Moves above or below the window are ignored, so the splitter stays where it was until the
    // pointer comes back.
    if (p.y() >= 0 && p.y() <= height()) {
        // Past the left edge the splitter stops at 0 instead of wrapping round.
        m_treeWidth = std::clamp(p.x(), 0, width());
        Layout();
    }
}

// A drag may take the splitter right to an edge, but letting go pulls it back to at least 20 from
// either side, so that it can be grabbed again. In a window 760 wide, 5 becomes 20 and 755 becomes
// 740. Below a width of 40 the right limit wins: at width 30, 15 becomes 20 and then 10.
void MainFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (!TwoPaneMode() || !(m_dragging || event->button() == Qt::LeftButton)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    releaseMouse();
    int x = event->position().toPoint().x();
    if (x < 20)
        x = 20;
    if (x > width() - 20)
        x = width() - 20;
    m_treeWidth = x;
    Layout();
}

// The frame does not keep the focus but hands it to the active pane. Before creation is complete
// there may be no pane to take it.
void MainFrame::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_created)
        FocusActivePane(0);
}

void MainFrame::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}

// ---- panes ----

void MainFrame::ActivatePane(int pane)
{
    // Layout is needed only when the pane changes, but the focus is set each time, since it may
    // have gone elsewhere while the pane stayed the same.
    if (pane != m_activePane) {
        m_activePane = pane;
        Layout();
    }
    FocusActivePane(0);
}

// A pane of 0 keeps the current one. Another value changes m_activePane without a Layout, so use
// ActivatePane when the visible pane has to change. The pane commands are enabled only while the
// tree is active.
void MainFrame::FocusActivePane(int pane)
{
    if (pane)
        m_activePane = pane;
    if (!m_bars || !m_treeView || !m_detailView)
        return;
    if (m_activePane == 1) {
        m_bars->EnablePaneCommands(true);
        m_treeView->setFocus(Qt::OtherFocusReason);
    } else if (m_activePane == 2) {
        m_bars->EnablePaneCommands(false);
        m_detailView->SetFocus();
    }
}

// Here 0 means the note and 1 the tree, unlike the pane numbers 2 and 1; other values do nothing.
// The switch is queued, so it runs after the caller's event handler has returned.
void MainFrame::PostSwitchView(int which)
{
    QMetaObject::invokeMethod(this, [this, which] {
        if (which == 0)
            ActivatePane(2);
        else if (which == 1)
            ActivatePane(1);
    }, Qt::QueuedConnection);
}

// Queued so that a view can finish its own handler before the command runs, which may clear the
// note that view is showing.
void MainFrame::PostCommand(CommandId id)
{
    QMetaObject::invokeMethod(this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

// The password may be entered on the tree search's worker thread; a timer can only be
// started or stopped on the thread that owns it, so such calls are queued.
void MainFrame::StartPasswordTimer(int periodMs)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, periodMs] { m_passwordTimer.start(periodMs); },
                                  Qt::QueuedConnection);
        return;
    }
    // Starting a timer that is already running restarts it with the new period.
    m_passwordTimer.start(periodMs);
}

// Calls queued from one thread run in the order they were made, so a worker's start followed by
// its stop leaves the timer stopped.
void MainFrame::StopPasswordTimer()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { m_passwordTimer.stop(); }, Qt::QueuedConnection);
        return;
    }
    m_passwordTimer.stop();
}

// ---- indicators ----

void MainFrame::SetNewIndicator(bool on)
{
    if (m_bars)
        m_bars->SetStatusText(2, on ? MessageText(11) : QString());
}

// Keeps the Save command in step with the indicator: it is enabled only while there are changes.
// Status text 3 belongs to this state, 2 to a new note and 1 to read-only. Without bars the call
// has no effect.
void MainFrame::SetModified(bool modified)
{
    if (!m_bars)
        return;
    m_bars->SetStatusText(3, modified ? MessageText(12) : QString());
    m_bars->EnableCommand(cmd::Save, modified);
}

void MainFrame::SetReadOnlyIndicator(bool on)
{
    if (m_bars)
        m_bars->SetStatusText(1, on ? MessageText(13) : QString());
}

int MainFrame::ShowMessage(std::u16string_view text, std::u16string_view caption, uint32_t style)
{
    return ShowMessageBox(ToOwner(this), text, caption, style);
}

// Call this straight after the failed save: the message is built from GetLastError, which another
// call in between could overwrite.
void MainFrame::ShowSaveFailed(bool withOwner)
{
    std::u16string text = FromQString(FormatMessageText(15, int32_t(GetLastError())));
    ShowMessageBox(withOwner ? ToOwner(this) : nullptr, text, u"ERROR", MB_ICONERROR);
}

// ---- notes ----

void MainFrame::OpenNote(std::u16string_view text, uint32_t flags)
{
    NoteURI uri;
    if (!uri.Init(text))
        return;
    // Bit 0 of flags skips this test. Without it an encrypted note is quietly left unopened when
    // HasPassword says no.
    if (!(flags & 1) && uri.IsEncrypted() && !HasPassword(*m_passwordManager))
        return;
    (void)m_memoManager->LoadMemo(text);
    SetNewIndicator(false);
    // In two panes with bit 0 clear the focus stays where it is, so browsing the tree can load
    // notes without leaving it. In the other cases the note pane is activated.
    if (!(TwoPaneMode() && !(flags & 1)))
        ActivatePane(2);
}

// Loads like OpenNote but leaves the active pane alone; force takes the place of bit 0 there.
void MainFrame::LoadNote(std::u16string_view text, bool force)
{
    NoteURI uri;
    if (!uri.Init(text))
        return;
    if (!force && uri.IsEncrypted() && !HasPassword(*m_passwordManager))
        return;
    (void)m_memoManager->LoadMemo(text);
    SetNewIndicator(false);
}

// Returns false if the save fails or the user cancels, and the note then stays open; callers must
// stop what they were doing. With ask set, holding Shift counts as answering No without a
// question. Without ask, no answer is taken, so only a failed save can stop the close.
bool MainFrame::CloseNote(bool ask)
{
    int answer = MemoManager::kAnswerGoOn;
    bool saved = true;
    if (ask) {
        if (MessageLoopFilter::CommandModifiers() & Qt::ShiftModifier)
            answer = MemoManager::kAnswerNo;
        else
            saved = m_memoManager->SaveIfModified(&answer, false);
    } else {
        saved = m_memoManager->SaveIfModified(nullptr, true);
    }
    if (!saved) {
        ShowSaveFailed(true);
        ActivatePane(2);
        return false;
    }
    if (answer == MemoManager::kAnswerCancel)
        return false;
    ActivatePane(1);
    // A reference to the view's own value, not a copy, so it follows whatever the view shows. That
    // is why OpenNote below is given a copy of the string: loading may change the one referred to.
    const std::optional<std::u16string>& current = m_detailView->GetURI();
    if (!TwoPaneMode()) {
        m_memoManager->ClearMemo();
        SetNewIndicator(false);
    } else if (answer == MemoManager::kAnswerNo) {
        // After No in two panes the stored note is loaded again, which replaces the dropped edits
        // on the screen. A new note has no URI to load, so the pane is cleared.
        if (current)
            OpenNote(std::u16string(*current), 0);
        else
            m_memoManager->ClearMemo();
    } else if (current) {
        // In two panes a plain note stays visible after closing, but an encrypted one is cleared
        // so that its text does not remain on the screen.
        NoteURI uri;
        if (!uri.Init(*current))
            return true;
        if (uri.IsEncrypted())
            m_memoManager->ClearMemo();
    }
    FocusActivePane(0);
    return true;
}

// Two ids matter. The repeating password timer only asks CheckPasswordTimeout to look at the time;
// id 0 does the real work of closing an encrypted note and forgetting the password.
void MainFrame::OnTimer(int timerId)
{
    if (timerId == kPasswordTimerId) {
        CheckPasswordTimeout(*m_passwordManager);
        return;
    }
    if (timerId != 0)
        return;
    // In two panes the note is on the screen whichever pane has the focus.
    const std::optional<std::u16string>& current = m_detailView->GetURI();
    if ((m_activePane != 1 || TwoPaneMode()) && current) {
        NoteURI uri;
        if (!uri.Init(*current))
            return;
        // Comes before ForgetPassword below, so that edits are saved while the password is still
        // held. No question is asked, since the user may be away.
        if (uri.IsEncrypted())
            CloseNote(false);
    }
    ForgetPassword(*m_passwordManager);
}

// m_closing is set once OnClose has succeeded, so a second close event is accepted without saving
// everything again.
void MainFrame::closeEvent(QCloseEvent* event)
{
    if (m_closing || OnClose())
        event->accept();
    else
        event->ignore();
}

// Edits are saved before the password is forgotten. A failed save or a cancel returns false before
// anything is forgotten or stored, so the window goes on as before.
bool MainFrame::OnClose()
{
    if (!m_created)
        return true;
    int answer = 0;
    if (!m_memoManager->SaveIfModified(&answer, false)) {
        ShowSaveFailed(true);
        ActivatePane(2);
        return false;
    }
    if (answer == MemoManager::kAnswerCancel)
        return false;
    Property& property = Property::Instance();
    ForgetPassword(*m_passwordManager);
    SavePlacement();
    (void)property.SaveHideStatusBar();
    (void)property.SaveWrapText();
    RebarBandInfo bands[2];
    m_bars->GetBandLayout(bands);
    (void)SaveRebarPos(bands, 2);
    if (m_extensions.bookmarks)
        (void)SaveBookmarkList(m_extensions.bookmarks->Serialize());
    // A failure here is only reported; the window still closes, as the note itself was already
    // saved.
    if (!property.Save())
        ShowMessageBox(ToOwner(this), MessageView(285), u"ERROR", MB_ICONERROR);
    m_closing = true;
    PostQuit(0);
    return true;
}

// Does not end the event loop itself: it keeps the code and emits the signal, and the receiver has
// to act on it.
void MainFrame::PostQuit(int code)
{
    m_quitCode = code;
    emit QuitRequested(code);
}

void MainFrame::SavePlacement()
{
    QRect rect = frameGeometry();
    uint16_t pane;
    if (TwoPaneMode()) {
        pane = uint16_t(m_treeWidth);
    } else if (std::optional<WinSize> stored = LoadWinSize()) {
        // With one pane m_treeWidth is not in use, so the stored width is written back and
        // survives until two panes are turned on again.
        pane = stored->paneWidth;
    } else {
        pane = uint16_t(rect.width() / 3);
    }
    WinSize size;
    size.left = rect.left();
    size.top = rect.top();
    // Right and bottom are stored as exclusive edges: a frame at left 100 with width 760 has
    // right() 859 and stores 860.
    size.right = rect.right() + 1;
    size.bottom = rect.bottom() + 1;
    size.paneWidth = pane;
    (void)SaveWinSize(size);
}

// When turning two panes off, SavePlacement must run before SetUseTwoPane: it stores m_treeWidth
// only while TwoPaneMode still answers true.
void MainFrame::ToggleTwoPanes()
{
    bool on = !TwoPaneMode();
    m_bars->CheckCommand(cmd::TwoPanes, on);
    if (!on)
        SavePlacement();
    (void)Property::Instance().SetUseTwoPane(on);
    Layout();
    FocusActivePane(0);
}

// The flag is flipped first because both placing functions read it. It is written to the settings
// in OnClose.
void MainFrame::ToggleStatusBar()
{
    Property& property = Property::Instance();
    property.hideStatusBar = property.hideStatusBar ? 0 : 1;
    m_bars->CheckMenuItem(cmd::StatusBar, !property.hideStatusBar);
    PlaceBarsAndStatus();
    Layout();
}

// SwitchWrap is not told the wanted state, so the caller must make sure that wrap is the opposite
// of the present one. If the switch fails, the menu tick stays as it was.
void MainFrame::SetWrapText(bool wrap)
{
    if (m_detailView->SwitchWrap())
        m_bars->CheckMenuItem(cmd::WrapText, wrap);
    else
        ShowMessageBox(nullptr, MessageView(20), u"Vellu", MB_ICONERROR);
}

// Keys are dropped while a modal window is up, so they cannot change the note or the tree behind
// it.
void MainFrame::OnHotKey(int hotKeyId)
{
    if (IsModalUiActive())
        return;
    if (m_activePane == 1)
        m_treeView->OnHotKey(hotKeyId);
    else if (m_activePane == 2)
        m_detailView->OnHotKey(hotKeyId);
}

// Covers a window that is minimised as well as one never shown, such as after Create with show
// false; raise alone brings back neither.
void MainFrame::RaiseMainFrame()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// ---- commands ----

void MainFrame::OnCommand(CommandId id)
{
    // Commands are already let through late in OnCreate, once the tree exists, although m_created
    // is not yet set.
    if (!m_created && !m_treeView)
        return;
    bool handled = false;
    // The active pane is asked first, so it can handle a command in its own way before the frame's
    // version is tried.
    if (m_activePane == 1)
        handled = m_treeView->OnCommand(id);
    else if (m_activePane == 2)
        handled = m_detailView->OnCommand(id);
    if (handled)
        return;
    if (OnFrameCommand(id))
        return;
    // Reached only by ids that neither a pane nor the frame took. An id without a stored URI, or
    // with one that does not parse, is ignored.
    if (id >= cmd::FirstBookmark && m_extensions.bookmarks) {
        std::optional<std::u16string> uri = m_extensions.bookmarks->UriOf(id);
        NoteURI parsed;
        if (uri && parsed.Init(*uri))
            m_treeView->ShowItemByURI(*uri, true, true);
    }
}

// True means the command is known, not that it did anything: Find without a search extension still
// returns true, which keeps it from being looked up as a bookmark.
bool MainFrame::OnFrameCommand(CommandId id)
{
    switch (id) {
    case cmd::Exit:
        // Goes through closeEvent, so leaving by the menu saves and asks just as closing the
        // window does.
        close();
        return true;
    case cmd::NewMemo:
        OnNewMemo();
        return true;
    case cmd::ReturnToList:
        CloseNote(true);
        return true;
    case cmd::About: {
        ShowAboutBox(this);
        return true;
    }
    case cmd::Options:
        OnOptions();
        return true;
    case cmd::NewFolder:
        NewFolder(nullptr);
        return true;
    case cmd::ErasePassword:
        OnErasePassword();
        return true;
    case cmd::Save:
        OnSave();
        return true;
    case cmd::SelectAll:
        m_memoManager->SelectAll();
        return true;
    case cmd::WrapText: {
        Property& property = Property::Instance();
        // The setting and the pane are toggled together, which keeps them in step for SetWrapText.
        property.wrapText = property.wrapText ? 0 : 1;
        SetWrapText(property.wrapText != 0);
        return true;
    }
    case cmd::TwoPanes:
        ToggleTwoPanes();
        return true;
    case cmd::StatusBar:
        ToggleStatusBar();
        return true;
    case cmd::Find:
        if (m_extensions.search)
            m_extensions.search->Find(*this, false);
        return true;
    case cmd::FindForward:
    case cmd::FindBackward:
        if (m_extensions.search)
            m_extensions.search->FindAgain(*this, id == cmd::FindForward);
        return true;
    case cmd::QuickFilter:
        if (m_extensions.search)
            m_extensions.search->QuickFilter(*this);
        return true;
    case cmd::VirtualFolder:
        OnVirtualFolder();
        return true;
    case cmd::AddBookmark:
        OnAddBookmark();
        return true;
    case cmd::EditBookmark:
        OnEditBookmarks();
        return true;
    default:
        return false;
    }
}

void MainFrame::OnNewMemo()
{
    // Cancel keeps the note being edited (and so does a failed save).
    if (TwoPaneMode() && !CloseNote(true))
        return;
    // Set after CloseNote, which can turn the indicator off again when it reloads or clears a
    // note.
    SetNewIndicator(true);
    m_memoManager->ClearMemo();
    ActivatePane(2);
}

void MainFrame::OnSave()
{
    if (!m_memoManager->SaveIfModified(nullptr, false))
        ShowSaveFailed(false);
}

// Saves before forgetting, while the password is still at hand; a cancel or failed save keeps it.
// The pane is cleared at the end so that no decrypted text stays on the screen.
void MainFrame::OnErasePassword()
{
    int answer = 0;
    if (!m_memoManager->SaveIfModified(&answer, false)) {
        ShowSaveFailed(true);
        ActivatePane(2);
        return;
    }
    if (answer == MemoManager::kAnswerCancel)
        return;
    ForgetPassword(*m_passwordManager);
    ShowMessageBox(ToOwner(this), MessageView(18), MessageView(19), MB_ICONINFORMATION);
    m_memoManager->ClearMemo();
}

void MainFrame::OnOptions()
{
    if (!m_extensions.settings)
        return;
    // The pane is emptied for the sheet; unsaved edits are saved (or dropped) first.
    int answer = 0;
    if (!m_memoManager->SaveIfModified(&answer, false)) {
        ShowSaveFailed(true);
        return;
    }
    if (answer == MemoManager::kAnswerCancel)
        return;
    // Lasts to the end of the function, so it also covers the rebuilding of the tree after the
    // sheet.
    ModalUiScope modal;
    std::u16string current;
    (void)m_treeView->GetURI(nullptr, current);
    m_memoManager->ClearMemo();
    // If the sheet is cancelled, the old fonts, repository and tree stay, but the note pane
    // remains empty.
    if (!m_extensions.settings->RunPropertySheet(this, current, false))
        return;
    Property& property = Property::Instance();
    QFont font;
    m_treeView->setFont(MakeSettingFont(property.selectViewFont, font) ? font : QFont());
    bool hasFont = MakeSettingFont(property.detailsViewFont, font);
    m_detailView->SetFont(hasFont ? &font : nullptr);
    m_detailView->SetTabStops();
    // The repository is opened on the possibly changed root folder before InitTree reads from it;
    // its options are carried over.
    RepositoryOptions options = Repository::Instance().Options();
    (void)Repository::Instance().Init(property.rootFolder, options);
    m_treeView->InitTree(m_vfManager.get());
}

// treeItem must be null or point to a QTreeWidgetItem, since the cast does not check. The menu
// command passes null.
void MainFrame::NewFolder(void* treeItem)
{
    if (!m_memoManager->MakeNewFolder(this, static_cast<QTreeWidgetItem*>(treeItem)))
        ShowMessageBox(nullptr, MessageView(17), u"ERROR", MB_ICONERROR);
}

void MainFrame::OnVirtualFolder()
{
    m_treeView->CollapseVirtualRoot();
    if (m_extensions.search)
        m_extensions.search->VirtualFolderDialog(*this);
}

// Appends just the one new menu item instead of rebuilding the menu. If Add gives no entry, the
// menu is unchanged. The list is stored in OnClose.
void MainFrame::OnAddBookmark()
{
    if (!m_extensions.bookmarks)
        return;
    std::u16string uri;
    if (!m_treeView->GetURI(nullptr, uri))
        return;
    if (std::optional<BookmarkEntry> entry = m_extensions.bookmarks->Add(uri))
        m_bars->AppendBookmarkItem(entry->id, ToQString(entry->headline));
}

// The menu is rebuilt from the list whatever the outcome of the dialog, because its items were
// removed beforehand.
void MainFrame::OnEditBookmarks()
{
    if (!m_extensions.bookmarks)
        return;
    m_bars->RemoveBookmarkItems();
    m_extensions.bookmarks->RunEditDialog(this);
    RebuildBookmarkMenu(m_extensions.bookmarks->Serialize());
}

// Old items are removed first, so repeated calls leave no duplicates. The items come from Entries
// after Load, not from the stored strings, because they need the ids and headlines.
void MainFrame::RebuildBookmarkMenu(const std::vector<std::u16string>& stored)
{
    if (!m_extensions.bookmarks)
        return;
    m_bars->RemoveBookmarkItems();
    m_extensions.bookmarks->Load(stored);
    for (const BookmarkEntry& entry : m_extensions.bookmarks->Entries())
        m_bars->AppendBookmarkItem(entry.id, ToQString(entry.headline));
}
