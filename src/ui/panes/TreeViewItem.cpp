// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/TreeViewItem.h"
#include "ui/common/Notices.h"

#include <utility>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "platform/Process.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "ui/common/CommandIds.h"
#include "ui/common/InternalLog.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/MemoSelectViewCallback.h"
#include "ui/panes/ShownNote.h"

namespace {

// Gives tree items their default behaviour and carries out the commands on notes: delete, rename,
// copy, move, encrypt, open and show. A note item holds its URI and its encrypted state, and both
// must follow the file whenever the store gives it a new address. Work on disk goes through the
// store, the open note is reached through the host, and the tree is changed through the view.
// Before a note's file goes away the pane lets go of it, since a later save would write the old
// file again. The trash helpers are shared with folder items.
int Box(unsigned message, std::u16string_view caption, uint32_t style)
{
    return ShowMessageBox(nullptr, MessageView(message), caption, style);
}

int BoxWithCode(unsigned message, uint32_t style)
{
    std::u16string text = FromQString(FailureText(message, GetLastError()));
    return ShowMessageBox(nullptr, text, u"Vellu", style);
}

} // namespace

uint32_t DeleteFlags(DeleteMode mode)
{
    return mode == DeleteMode::ToTrash ? URIOption::kToTrash : 0;
}

// Call this straight after a failed delete, while the last error is still the store's. True means
// that the user agreed and kToTrash is now cleared, so the caller should try again with the same
// `flags`. As the bit is gone then, a further failure returns false and a retry loop ends.
bool FallBackToDeleteForGood(uint32_t& flags)
{
    if (!(flags & URIOption::kToTrash) || GetLastError() != ERROR_NOT_SUPPORTED)
        return false;
    if (Box(kMsgNoTrash, u"Vellu", MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return false;
    flags &= ~URIOption::kToTrash;
    return true;
}

// Reads the last error at once, before building the message can replace it.
void ShowTrashFailed()
{
    QString reason = QString::fromStdString(ErrorReason(GetLastError()));
    ShowMessageBox(
        nullptr, FromQString(FormatMessageText(kMsgTrashFailed, reason)), u"ERROR", MB_ICONERROR);
}

TreeViewItem::~TreeViewItem() = default;

// The default for items that do not decide for themselves; deleting, renaming and encrypting stay
// off.
bool TreeViewItem::IsOperationEnabled(MemoSelectView&, uint32_t operation)
{
    return operation == op::NewMemo || operation == op::NewFolder || operation == op::Cut
        || operation == op::Copy || operation == op::Paste;
}

// An item without a note has nothing to open, which counts as success.
bool TreeViewItem::OpenMemo(MemoSelectView&, bool)
{
    return true;
}

bool TreeViewItem::LoadMemo(MemoSelectView&, bool)
{
    return true;
}

// ---- notes ----

bool TreeViewFileItem::SetURI(Repository& repository, NoteURI uri)
{
    // Asked before `uri` is moved into the member, since a moved-from URI no longer names the
    // note.
    m_encrypted = repository.IsEncrypted(uri);
    m_uri = std::move(uri);
    return true;
}

// Both must hold: the window shows the tree beside the note, and the note in it is this one.
bool TreeViewFileItem::IsShownInTwoPanes(MemoSelectViewCallback& host) const
{
    return host.TwoPaneMode() && host.IsCurrentNote(m_uri.GetFullURI());
}

bool TreeViewFileItem::IsOperationEnabled(MemoSelectView&, uint32_t operation)
{
    // Encrypt and Decrypt exclude each other: an encrypted note offers Decrypt and a plain one
    // Encrypt.
    switch (operation) {
    case op::Encrypt:
        return !m_encrypted;
    case op::Decrypt:
        return m_encrypted;
    case op::Delete:
    case op::Rename:
    case op::NewMemo:
    case op::NewFolder:
    case op::Cut:
    case op::Copy:
    case op::Paste:
        return true;
    default:
        return false;
    }
}

bool TreeViewFileItem::Delete(MemoSelectViewCallback& host, MemoSelectView& view, DeleteMode mode)
{
    unsigned question = mode == DeleteMode::ToTrash ? kMsgTrashMemo : 52;
    if (Box(question, MessageView(kMsgDeleteMemo), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    // Done after the user has confirmed but before the store runs, so the pane holds no note whose
    // file is going away.
    if (host.IsCurrentNote(m_uri.GetFullURI()))
        host.ClearMemo();
    uint32_t flags = DeleteFlags(mode);
    // Runs once, or twice when the trash is not supported and the user accepts deleting for good:
    // the first pass has kToTrash set, the second has it cleared.
    for (;;) {
        URIOption option(flags);
        if (view.Store().Delete(m_uri, option)) {
            // `flags` may have changed since the first pass, so the bit tells whether this delete
            // really filled the trash.
            if (flags & URIOption::kToTrash)
                host.RememberTrashed(m_uri.GetFullURI(), option.trashed);
            return true;
        }
        if (FallBackToDeleteForGood(flags))
            continue;
        if (flags & URIOption::kToTrash)
            ShowTrashFailed();
        else
            Box(54, u"ERROR", MB_ICONERROR);
        return false;
    }
}

bool TreeViewFileItem::Rename(
    MemoSelectViewCallback& host, MemoSelectView& view, std::u16string_view name)
{
    URIOption option(URIOption::kValidity);
    if (view.Store().Rename(m_uri, name, option)) {
        // Without a new address the file kept its own, and m_uri stays valid.
        if (option.newURI) {
            // Asked before SetURI, which replaces the address that the open note is compared with.
            bool current = host.IsCurrentNote(m_uri.GetFullURI());
            (void)SetURI(view.Store(), *option.newURI);
            // The open note follows its file, so a later save does not bring the old
            // name back.
            if (current)
                host.NoteShown().SetURI(std::u16string(m_uri.GetFullURI()));
        }
        return true;
    }
    switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
        Box(58, u"Vellu", MB_ICONWARNING);
        return false;
    case ERROR_NO_DATA:
        Box(57, u"Vellu", MB_ICONWARNING);
        return false;
    // Taken as done: no message is shown and the item keeps its address.
    case VELLU_ERR_RANDOM_NAME_RENAME:
        return true;
    default:
        BoxWithCode(59, MB_ICONERROR);
        return false;
    }
}

bool TreeViewFileItem::Copy(MemoSelectViewCallback&, MemoSelectView& view, std::u16string&)
{
    std::u16string selected;
    return view.GetURI(nullptr, selected) && CopyInto(view, selected);
}

// Takes the selection as text, so that a caller can fix the destination before anything moves the
// selection. True means that the copy is on disk and its address is known; Move relies on this
// before it deletes the original.
bool TreeViewFileItem::CopyInto(MemoSelectView& view, const std::u16string& selected)
{
    NoteURI selectedUri;
    NoteURI destination;
    // The selection may itself be a note; GetAttachURI turns it into the folder that takes the
    // copy.
    if (!selectedUri.Init(selected) || !view.Store().GetAttachURI(selectedUri, destination))
        return false;
    QTreeWidgetItem* destinationItem = view.ShowItemByURI(destination.GetFullURI(), false, false);
    // Found before the store copies, so that a destination without a tree item leaves the disk as
    // it was.
    if (!destinationItem)
        return false;
    URIOption option;
    // A copy without a new address counts as a failure, since no item could be made for it.
    if (!view.Store().Copy(m_uri, destination, option) || !option.newURI)
        return false;
    view.InsertFile(destinationItem, std::u16string(option.newURI->GetFullURI()),
        option.newHeadline.value_or(u""), false, false);
    return true;
}

bool TreeViewFileItem::Move(MemoSelectViewCallback& host, MemoSelectView& view, std::u16string&)
{
    // The destination is the selection now: saving the note selects it again.
    std::u16string selected;
    if (!view.GetURI(nullptr, selected))
        return false;
    // Unsaved edits of the note that moves are saved (or dropped) first, as the user says.
    if (host.IsCurrentNote(m_uri.GetFullURI()) && host.NoteShown().IsModify()) {
        int answer = 0;
        // False means that the save did not go through; the note stays where it is. A cancelled
        // question comes back in `answer` instead.
        if (!host.SaveIfModified(&answer, false))
            return false;
        if (answer == MemoSelectViewCallback::kAnswerCancel) {
            // Lets the caller tell a stop by the user from a failure.
            SetLastError(ERROR_CANCELLED);
            return false;
        }
    }
    // The copy comes first and the original goes last, so a failed copy loses nothing.
    if (!CopyInto(view, selected))
        return false;
    if (host.IsCurrentNote(m_uri.GetFullURI()))
        host.ClearMemo();
    URIOption option;
    // When this delete fails the copy remains as well, and the caller gets false with both notes
    // on disk.
    return view.Store().Delete(m_uri, option);
}

// True also covers a note already in the wanted state and a cancelled question. The store may
// write a new file under a new address; the item then takes that address over, and the old one is
// needed only when the old file could not be removed.
bool TreeViewFileItem::ChangeEncryption(
    MemoSelectViewCallback& host, MemoSelectView& view, bool encrypt)
{
    if (m_encrypted == encrypt)
        return true;
    // A cancelled question keeps the note open with its edits: nothing changes.
    if (IsShownInTwoPanes(host) && !host.CloseWithQuestion())
        return true;
    URIOption option(URIOption::kEncryption);
    option.isEncrypted = encrypt;
    bool oldRemains = false;
    std::u16string oldPath;
    if (!view.Store().SetOption(m_uri, option)) {
        // The one failure that goes on is a finished new file beside an old one that stayed.
        // Without a new address even that is a plain error.
        if (GetLastError() != VELLU_ERR_OLD_FILE_NOT_DELETED || !option.newURI) {
            ShowNotices(nullptr);
            Box(encrypt ? 72 : 76, u"Vellu", MB_ICONERROR);
            return false;
        }
        // The new file is complete; only the old one could not go (a read-only note).
        // Both stay in the tree, and the user learns which file to delete.
        oldRemains = true;
        (void)view.Store().GetPhysicalPath(m_uri, oldPath);
    }
    // Copied, like the path above, while m_uri still names the old file; SetURI below replaces it.
    std::u16string oldURI(m_uri.GetFullURI());
    // The pane must not keep the old file's name: a save would bring it back (in the
    // clear, after encrypting).
    if (host.IsCurrentNote(m_uri.GetFullURI()))
        host.ClearMemo();
    if (option.newURI) {
        (void)SetURI(view.Store(), *option.newURI);
        // A rerun found the finished successor already there: it is this item now, and
        // the tree keeps one item for it.
        if (QTreeWidgetItem* parent = ViewItem()->parent()) {
            // Backwards, because deleting a sibling shifts those after it: when child 2 of 4 goes,
            // child 3 moves to place 2, and the loop continues at 1 without skipping one.
            for (int i = parent->childCount() - 1; i >= 0; --i) {
                QTreeWidgetItem* sibling = parent->child(i);
                // Null for folders, which therefore never count as duplicates.
                auto* other = dynamic_cast<TreeViewFileItem*>(MemoSelectView::ObjectOf(sibling));
                if (sibling != ViewItem() && other
                    && other->GetURI().GetFullURI() == m_uri.GetFullURI())
                    view.DeleteItem(sibling);
            }
        }
    }
    // Also covers a change made without a new address, where SetURI did not run.
    m_encrypted = encrypt;
    if (!view.UpdateItemStatusNotify(*this, option.newHeadline.value_or(u""))) {
        qCWarning(lcInternal) << "a note's tree item could not be replaced after"
                              << (encrypt ? "encryption" : "decryption");
        return false;
    }
    if (oldRemains) {
        std::u16string headline;
        NoteURI old;
        // The item now stands for the new file, so the old file that remains gets an item of its
        // own beside it, under its own headline.
        if (old.Init(oldURI) && view.Store().GetHeadline(old, headline))
            view.InsertFile(ViewItem()->parent(), oldURI, headline, false, false);
        std::u16string text(
            MessageView(encrypt ? kMsgOldNotDeletedAfterEncrypt : kMsgOldNotDeletedAfterDecrypt));
        text += u"\n";
        text += ToDisplayPath(oldPath);
        ShowMessageBox(nullptr, text, u"Vellu", MB_OK | MB_ICONWARNING);
    }
    // The item stays selected. Selected without the password it left another note in
    // the pane; now plain, it is shown as any selected plain note is.
    if (!encrypt && host.TwoPaneMode() && !host.IsCurrentNote(m_uri.GetFullURI())) {
        // Set before LoadMemo, so that the host knows of the moved selection when it is asked for
        // the note.
        host.SetSelectionMoved(true);
        (void)LoadMemo(view, false);
    }
    return true;
}

bool TreeViewFileItem::Encrypt(MemoSelectViewCallback& host, MemoSelectView& view)
{
    return ChangeEncryption(host, view, true);
}

bool TreeViewFileItem::Decrypt(MemoSelectViewCallback& host, MemoSelectView& view)
{
    return ChangeEncryption(host, view, false);
}

// Mode 0 hands the file to the desktop's default program; 1 and 2 start the programs from the
// settings with its path. Other modes do nothing and count as success, whereas a folder refuses
// them.
bool TreeViewFileItem::OpenExternally(MemoSelectViewCallback&, MemoSelectView& view, int mode)
{
    std::u16string path;
    if (!view.Store().GetPhysicalPath(m_uri, path))
        return false;
    const Property& property = view.Settings();
    switch (mode) {
    case 0:
        return ShellExecute(u"open", path);
    case 1:
        return StartProcess(property.extApp1, path);
    case 2:
        return StartProcess(property.extApp2, path);
    default:
        return true;
    }
}

// FirstDisplay outranks Marked, so a note starts with its plain picture. The marked state comes
// from the flags alone; unlike a folder, a note does not ask the view which item is marked.
int TreeViewFileItem::GetIcon(MemoSelectView&, uint32_t flags)
{
    if ((flags & icon::FirstDisplay) || !(flags & icon::Marked))
        return m_encrypted ? image::CryptedNote : image::Note;
    return m_encrypted ? image::CryptedNoteMarked : image::NoteMarked;
}

// A note adds no segment to a location path; folders do.
bool TreeViewFileItem::GetLocationPath(MemoSelectView&, std::u16string&)
{
    return false;
}

// The result says that the request was passed on, not that the note could be opened; the same
// holds for LoadMemo.
bool TreeViewFileItem::OpenMemo(MemoSelectView& view, bool switchPane)
{
    view.Host().OpenNote(m_uri.GetFullURI(), switchPane);
    return true;
}

bool TreeViewFileItem::LoadMemo(MemoSelectView& view, bool force)
{
    view.Host().LoadNote(m_uri.GetFullURI(), force);
    return true;
}

// A link allows neither changing nor copying the note through it; jumping is offered here and not
// by the note item.
bool TreeViewFileLink::IsOperationEnabled(MemoSelectView&, uint32_t operation)
{
    return operation == op::NewMemo || operation == op::Jump;
}
