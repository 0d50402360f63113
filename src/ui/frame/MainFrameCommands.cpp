// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's command dispatch (active pane, then the frame, then the bookmarks) and the
// frame's own command handlers.
#include "messages/MessageIds.h"
#include "ui/common/Notices.h"
#include "ui/frame/MainFrame.h"

#include "crypt/PasswordManager.h"
#include "passwords/PasswordChange.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "settings/StoreOptions.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/StorePath.h"
#include "ui/common/AboutBox.h"
#include "ui/common/QtText.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/DeleteUndo.h"
#include "ui/frame/MemoManager.h"
#include "ui/frame/NoteNavigation.h"
#include "ui/frame/PasswordAdapter.h"
#include "ui/panes/FontSettings.h"
#include "ui/panes/LiveFilterPane.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/Spelling.h"

// Sends each command down a chain that ends at the first taker: the active pane, the frame's own
// switch, the navigation, and last the bookmarks, for ids from FirstBookmark up. Handlers that are
// about to empty the detail pane for the options sheet or a forgotten password first save through
// m_memoManager, and stop when the save fails or the user cancels. The parts in m_extensions may
// be null, so the handlers test them before use. m_settings is shared by the handlers and the
// options sheet, so a change made there is read back from the same object.
void MainFrame::OnCommand(CommandId id)
{
    if (!m_created && !m_treeView)
        return;
    DispatchCommand(id);
    // What a failed command left unshown (a notice after a password was asked for).
    ShowNotices(ToOwner(this));
}

void MainFrame::DispatchCommand(CommandId id)
{
    bool handled = false;
    // With no pane active neither view is asked, and the command goes straight to the frame.
    if (m_activePane == kTreePane)
        handled = m_treeView->OnCommand(id);
    else if (m_activePane == kDetailPane)
        handled = m_detailView->OnCommand(id);
    if (handled)
        return;
    if (OnFrameCommand(id))
        return;
    // Null until CreateNavigation has run. It is asked before the bookmark test, so an id it takes
    // is never looked up as a bookmark.
    if (m_navigation && m_navigation->OnCommand(id))
        return;
    if (id >= cmd::FirstBookmark && m_extensions.bookmarks) {
        std::optional<std::u16string> uri = m_extensions.bookmarks->UriOf(id);
        NoteURI parsed;
        if (!uri || !parsed.Init(*uri))
            return;
        // The tree would show the nearest folder that is still there: the user learns
        // that the bookmarked file is gone instead.
        std::u16string path;
        // When the store gives no physical path, the disk test is skipped and the tree is asked
        // directly.
        if (m_store.GetPhysicalPath(parsed, path)
            && GetFileAttributes(WithoutTrailingBackslashes(path)) == INVALID_FILE_ATTRIBUTES) {
            QString shown = QString::fromStdString(ToHostPath(WithoutTrailingBackslashes(path)));
            ShowMessageBox(ToOwner(this), FromQString(FormatMessageText(kMsgBookmarkGone, shown)),
                u"Vellu", MB_ICONWARNING);
            return;
        }
        m_treeView->ShowItemByURI(*uri, true, true);
    }
}

// True means the id belongs to the frame, not that something was done: Find without a search
// extension does nothing and still returns true, so the id does not travel on to the navigation or
// the bookmarks.
bool MainFrame::OnFrameCommand(CommandId id)
{
    switch (id) {
    case cmd::Exit:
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
        // A menu command carries no tree item, so null is handed down through MakeNewFolder to the
        // tree's GetPathForNewItem.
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
        Property& property = m_settings;
        // Any non-zero value counts as on and becomes 0; 0 becomes 1. SetWrapText then gets the
        // new state.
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
            m_extensions.search->Find(Host(), false);
        return true;
    case cmd::FindForward:
    case cmd::FindBackward:
        // Both ids share this case; the comparison gives the direction, true for FindForward and
        // false for FindBackward.
        if (m_extensions.search)
            m_extensions.search->FindAgain(Host(), id == cmd::FindForward);
        return true;
    case cmd::QuickFilter:
        if (m_extensions.search)
            m_extensions.search->QuickFilter(Host());
        return true;
    case cmd::VirtualFolder:
        OnVirtualFolder();
        return true;
    case cmd::LiveFilter:
        // With one pane at a time the tree may be hidden behind the note, so it is brought up
        // before the filter field is shown.
        ActivatePane(kTreePane);
        m_liveFilter->ShowField();
        return true;
    case cmd::AddBookmark:
        OnAddBookmark();
        return true;
    case cmd::EditBookmark:
        OnEditBookmarks();
        return true;
    case cmd::Refresh:
        m_treeView->RefreshExpanded();
        return true;
    case cmd::UndoDelete:
        (void)m_deleteUndo->UndoLast();
        // Set again after each undo, just as RememberTrashed does after each deletion, so the
        // command stays enabled only while something can be brought back.
        m_bars->EnableCommand(cmd::UndoDelete, m_deleteUndo->CanUndo());
        return true;
    case cmd::Print:
        OnPrint();
        return true;
    default:
        return false;
    }
}

void MainFrame::RememberTrashed(std::u16string_view uri, const TrashEntry& entry)
{
    m_deleteUndo->Remember(uri, entry);
    m_bars->EnableCommand(cmd::UndoDelete, m_deleteUndo->CanUndo());
}

void MainFrame::OnNewMemo()
{
    // Cancel keeps the note being edited (and so does a failed save).
    if (TwoPaneMode() && !CloseNote(true))
        return;
    SetNewIndicator(true);
    // This also takes the URI off the detail pane, so the next save looks for a free name instead
    // of writing to the note shown before.
    m_memoManager->ClearMemo();
    ActivatePane(kDetailPane);
}

void MainFrame::OnSave()
{
    // Asked here because SaveIfModified gets a null answer below, and with null it asks neither
    // whether to save nor about characters the code page loses.
    if (!m_memoManager->ConfirmCodePageLoss())
        return;
    if (!m_memoManager->SaveIfModified(nullptr, false))
        ShowSaveFailed(false);
}

void MainFrame::OnErasePassword()
{
    int answer = 0;
    // The edits are saved while the password is still held; forgetting it first could leave an
    // encrypted note without the key for its save.
    if (!m_memoManager->SaveIfModified(&answer, false)) {
        ShowSaveFailed(true);
        ActivatePane(kDetailPane);
        return;
    }
    // SaveIfModified returns true for a cancel as well, so only the answer tells it from a
    // finished save.
    if (answer == MemoManager::kAnswerCancel)
        return;
    ForgetPassword(m_passwords);
    ShowMessageBox(ToOwner(this), MessageView(kMsgErasePasswordInMemory),
        MessageView(kMsgErasePassword), MB_ICONINFORMATION);
    // The text read with the forgotten password must not stay on screen. After a No at the save
    // question this is also where the edits are dropped.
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
    ModalUiScope modal;
    std::u16string current;
    (void)m_treeView->GetURI(nullptr, current);
    m_memoManager->ClearMemo();
    // Copied before the sheet runs, because the sheet changes m_settings itself and the old value
    // could not be read afterwards.
    const uint32_t formatBefore = m_settings.cipherFormat;
    if (!m_extensions.settings->RunPropertySheet(this, current, false))
        return;
    Property& property = m_settings;
    QFont font;
    // When the setting gives no font, the tree goes back to the default QFont and the detail view
    // gets null, so a font removed in the sheet does not linger.
    m_treeView->setFont(MakeSettingFont(property.selectViewFont, font) ? font : QFont());
    bool hasFont = MakeSettingFont(property.detailsViewFont, font);
    m_detailView->SetFont(hasFont ? &font : nullptr);
    m_detailView->SetTabStops();
    m_spelling->ApplySettings();
    SetPasswordTimeout(m_passwords, property.passTimeOut);
    // The sheet may have changed the root folder and the naming options: the store takes
    // them at once, as at start-up.
    RepositoryOptions options = StoreOptionsFrom(property);
    (void)m_store.Init(property.rootFolder, options);
    // XC01 just chosen over notes that are all XC01 already: the MD5 check value goes.
    if (formatBefore == Property::kCipherBf01 && property.cipherFormat != Property::kCipherBf01)
        (void)DropFingerprintWhenAllXc01({ m_settings, m_store }, m_store.RootFolder());
    m_navigation->SetRoot(property.rootFolder);
    // The tree is built last, once the store and the navigation have the new root folder; built
    // earlier it would list the old one.
    m_treeView->InitTree(m_vfManager.get());
}

void MainFrame::NewFolder(QTreeWidgetItem* treeItem)
{
    // A cancelled dialog also returns true, so the box appears only when a folder was asked for
    // and could not be made.
    if (!m_memoManager->MakeNewFolder(this, treeItem))
        ShowMessageBox(nullptr, MessageView(kMsgCreateFolderFailed), u"ERROR", MB_ICONERROR);
}

void MainFrame::OnVirtualFolder()
{
    m_treeView->CollapseVirtualRoot();
    if (m_extensions.search)
        m_extensions.search->VirtualFolderDialog(Host());
}

void MainFrame::OnAddBookmark()
{
    if (!m_extensions.bookmarks)
        return;
    std::u16string uri;
    // Bookmarks what the tree reports for a null item, not the note in the detail pane.
    if (!m_treeView->GetURI(nullptr, uri))
        return;
    if (std::optional<BookmarkEntry> entry = m_extensions.bookmarks->Add(uri))
        m_bars->AppendBookmarkItem(entry->id, ToQString(entry->headline));
}

void MainFrame::OnEditBookmarks()
{
    if (!m_extensions.bookmarks)
        return;
    m_bars->RemoveBookmarkItems();
    m_extensions.bookmarks->RunEditDialog(this);
    // The edited list is serialised before the call, so Load works on a copy and not on the list
    // it is replacing.
    RebuildBookmarkMenu(m_extensions.bookmarks->Serialize());
}

void MainFrame::RebuildBookmarkMenu(const std::vector<std::u16string>& stored)
{
    if (!m_extensions.bookmarks)
        return;
    m_bars->RemoveBookmarkItems();
    // Loading comes before the loop because the menu items take their ids from the loaded entries,
    // and DispatchCommand later hands those ids to UriOf.
    m_extensions.bookmarks->Load(stored);
    for (const BookmarkEntry& entry : m_extensions.bookmarks->Entries())
        m_bars->AppendBookmarkItem(entry.id, ToQString(entry.headline));
}
