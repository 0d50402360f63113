// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTreeWidgetItem>

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "platform/Process.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "ui/common/CommandIds.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/MemoSelectViewCallback.h"
#include "ui/panes/ShownNote.h"
#include "ui/panes/TreeListing.h"
#include "ui/panes/TreeViewItem.h"

namespace {

// Carries out the tree's commands on a folder: delete, rename, encrypt, copy, move, open and list
// its children. A command that changes the folder's files first lets the host settle the open
// note, then collapses the item, runs the store operation and turns the last error into a message.
// The pane is cleared when its note lies inside the folder, because that note's address may no
// longer hold. The tree item gives the folder's place, while the store does the work on disk.
int Box(unsigned message, std::u16string_view caption, uint32_t style)
{
    return ShowMessageBox(nullptr, MessageView(message), caption, style);
}

// Reads the last error itself, so call it straight after the failed operation, before another call
// can replace the code.
int BoxWithCode(unsigned message, uint32_t style)
{
    std::u16string text = FromQString(FailureText(message, GetLastError()));
    return ShowMessageBox(nullptr, text, u"Vellu", style);
}

bool IsTopLevelUri(const NoteURI& uri)
{
    return uri.IsRoot();
}

// The selected item's URI (the item the tree acts on).
bool SelectedUri(MemoSelectView& view, NoteURI& uri)
{
    std::u16string text;
    return view.GetURI(nullptr, text) && uri.Init(text);
}

// After a folder changed on disk the pane must not keep a note from inside it.
void ClearIfInside(MemoSelectViewCallback& host, const NoteURI& folder)
{
    // An empty value means that the pane has no stored note, so there is nothing to clear.
    const std::optional<std::u16string>& current = host.NoteShown().GetURI();
    if (!current)
        return;
    std::u16string_view prefix = folder.GetFullURI();
    if (current->size() < prefix.size())
        return;
    NoteURI head;
    if (head.Init(std::u16string_view(*current).substr(0, prefix.size()))
        && head.IsSameItem(prefix))
        host.ClearMemo();
}

} // namespace

bool TreeViewFolderItem::IsOperationEnabled(MemoSelectView&, uint32_t operation)
{
    // An item without a parent is a top-level one: it can be pasted into or searched, but not
    // deleted, renamed, cut or copied.
    bool hasParent = ViewItem() && ViewItem()->parent() != nullptr;
    switch (operation) {
    case op::Delete:
    case op::Rename:
    case op::Cut:
    case op::Copy:
        return hasParent;
    case op::Encrypt:
    case op::Decrypt:
    case op::NewMemo:
    case op::NewFolder:
    case op::Paste:
    case op::FindInFolder:
        return true;
    default:
        return false;
    }
}

namespace {

// The first files that are not notes, one a line as Linux paths below the folder.
QString OtherFilesList(const std::vector<std::u16string>& names)
{
    QStringList lines;
    for (size_t i = 0; i < names.size() && i < URIOption::kNamedOtherFiles; ++i)
        lines.append(ToQString(names[i]).replace(u'\\', u'/'));
    // The ellipsis tells the user that more files were found than are named.
    if (names.size() > URIOption::kNamedOtherFiles)
        lines.append(QStringLiteral("\u2026"));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

bool TreeViewFolderItem::Delete(MemoSelectViewCallback& host, MemoSelectView& view, DeleteMode mode)
{
    unsigned question = mode == DeleteMode::ToTrash ? kMsgTrashFolder : 60;
    if (Box(question, MessageView(kMsgDeleteFolder), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    NoteURI uri;
    if (!SelectedUri(view, uri))
        return false;
    // A cancelled save question keeps the note and its edits: nothing is deleted.
    if (!host.CloseWithQuestion())
        return false;
    view.CollapseItem(ViewItem());
    uint32_t flags = DeleteFlags(mode);
    bool done = false;
    std::vector<std::u16string> otherFiles;
    // At most two passes: when the trash is not supported and the user agrees, the fallback clears
    // kToTrash in `flags` and the delete runs again for good. A second failure finds the bit
    // cleared and ends the loop.
    do {
        URIOption option(flags);
        done = view.Store().Delete(uri, option);
        // Taken out here because `option` ends with each pass, while the message is built after
        // the loop.
        otherFiles = std::move(option.otherFiles);
        // Only a delete that went to the trash is remembered; one made for good has nothing to
        // restore.
        if (done && (flags & URIOption::kToTrash))
            host.RememberTrashed(uri.GetFullURI(), option.trashed);
    } while (!done && FallBackToDeleteForGood(flags));
    if (done) {
        ClearIfInside(host, uri);
        return true;
    }
    // The bit is still set, so the failed attempt was the one to the trash; the codes below belong
    // to deleting for good.
    if (flags & URIOption::kToTrash) {
        ShowTrashFailed();
        return false;
    }
    switch (GetLastError()) {
    case VELLU_ERR_FOLDER_HAS_OTHER_FILES:
        // Without names to list, a fixed message has to do.
        if (otherFiles.empty()) {
            Box(26, u"Vellu", MB_ICONWARNING);
            break;
        }
        ShowMessageBox(ToOwner(&view),
            FromQString(FormatMessageText(kMsgOtherFilesNamed, OtherFilesList(otherFiles))),
            u"Vellu", MB_ICONWARNING);
        break;
    case VELLU_ERR_REMOVE_FILE:
        Box(27, u"Vellu", MB_ICONERROR);
        break;
    case VELLU_ERR_REMOVE_DIRECTORY:
        Box(25, u"Vellu", MB_ICONERROR);
        break;
    default:
        Box(54, u"Vellu", MB_ICONERROR);
        break;
    }
    return false;
}

bool TreeViewFolderItem::Rename(
    MemoSelectViewCallback& host, MemoSelectView& view, std::u16string_view name)
{
    // This folder's own address: a label edit may end after the selection moved on.
    std::u16string text;
    NoteURI uri;
    // Top-level folders are refused without a message.
    if (!view.GetURI(ViewItem(), text) || !uri.Init(text) || IsTopLevelUri(uri))
        return false;
    if (!host.CloseWithQuestion())
        return false;
    view.CollapseItem(ViewItem());
    URIOption option;
    if (view.Store().Rename(uri, name, option)) {
        // `uri` still holds the old name, which is also the one in the address of a note left in
        // the pane.
        ClearIfInside(host, uri);
        return true;
    }
    switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
        Box(63, u"Vellu", MB_ICONWARNING);
        break;
    case ERROR_NO_DATA:
        Box(62, u"Vellu", MB_ICONWARNING);
        break;
    default:
        BoxWithCode(64, MB_ICONERROR);
        break;
    }
    return false;
}

// The result does not say whether anything changed: a top-level folder, a cancelled question and a
// missing password also return true. False means that the selection had no usable URI or that the
// store failed otherwise.
bool TreeViewFolderItem::ChangeEncryption(
    MemoSelectViewCallback& host, MemoSelectView& view, bool encrypt)
{
    NoteURI uri;
    if (!SelectedUri(view, uri))
        return false;
    if (IsTopLevelUri(uri))
        return true;
    if (Box(encrypt ? 69 : 73, MessageView(encrypt ? 70 : 74), MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return true;
    if (!host.CloseWithQuestion())
        return true;
    view.CollapseItem(ViewItem());
    // A note of this folder left in the pane would be saved back under its old name.
    ClearIfInside(host, uri);
    // kEncryption marks isEncrypted as the property to set on the folder.
    URIOption option(URIOption::kEncryption);
    option.isEncrypted = encrypt;
    if (view.Store().SetOption(uri, option))
        return true;
    // No password was given, so the user gets a plain notice and the command does not count as
    // failed.
    if (GetLastError() == VELLU_ERR_NO_PASSWORD) {
        Box(42, u"Vellu", MB_ICONINFORMATION);
        return true;
    }
    Box(encrypt ? 72 : 76, u"Vellu", MB_ICONERROR);
    return false;
}

bool TreeViewFolderItem::Encrypt(MemoSelectViewCallback& host, MemoSelectView& view)
{
    return ChangeEncryption(host, view, true);
}

bool TreeViewFolderItem::Decrypt(MemoSelectViewCallback& host, MemoSelectView& view)
{
    return ChangeEncryption(host, view, false);
}

// Shared by Move and Copy. `error` is filled just for a destination inside the source; after other
// failures it stays as it was and the caller has the last error.
bool TreeViewFolderItem::CopyOrMove(
    MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error, bool move)
{
    // The destination is the selection now, whatever the save question does to it.
    NoteURI selected;
    if (!SelectedUri(view, selected))
        return false;
    // A cancelled save question (or a save that failed, which was reported) stops the
    // move before anything changed.
    if (move && !host.CloseWithQuestion()) {
        // Lets the caller tell a stop by the user from a real failure.
        SetLastError(ERROR_CANCELLED);
        return false;
    }
    std::u16string sourceText;
    NoteURI source;
    if (!view.GetURI(ViewItem(), sourceText) || !source.Init(sourceText))
        return false;
    // A copy leaves the source where it is, so its item and the pane are touched only for a move.
    if (move) {
        view.CollapseItem(ViewItem());
        ClearIfInside(host, source);
    }
    NoteURI destination;
    // The selection may be a note; GetAttachURI turns it into the place that takes the folder.
    if (!SelectedUri(view, selected) || !view.Store().GetAttachURI(selected, destination))
        return false;
    QTreeWidgetItem* destinationItem = view.ShowItemByURI(destination.GetFullURI(), false, false);
    // Checked before the store is touched, so without an item to hang the result on nothing is
    // copied or moved on disk.
    if (!destinationItem)
        return false;
    URIOption option;
    bool done = move ? view.Store().Move(source, destination, option)
                     : view.Store().Copy(source, destination, option);
    if (!done) {
        if (GetLastError() == VELLU_ERR_DESTINATION_INSIDE_SOURCE)
            error = MessageView(kMsgDstIsSubfolder);
        return false;
    }
    std::u16string headline;
    if (!view.Store().GetHeadline(source, headline))
        return false;
    view.CreateNewFolder(destinationItem, headline);
    return true;
}

bool TreeViewFolderItem::Move(
    MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error)
{
    return CopyOrMove(host, view, error, true);
}

bool TreeViewFolderItem::Copy(
    MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error)
{
    return CopyOrMove(host, view, error, false);
}

bool TreeViewFolderItem::OpenExternally(MemoSelectViewCallback&, MemoSelectView& view, int mode)
{
    // Mode 0 is the one a folder supports; the note's modes 1 and 2 start configured programs on a
    // file.
    if (mode != 0)
        return false;
    // Built from the root setting and the item's path in the tree, not from a URI.
    std::u16string path = view.Settings().rootFolder + u"\\" + view.PathOf(ViewItem());
    return ShellExecute(u"explore", path);
}

// The flags announce a change that the item may not show yet, so they outrank its present state:
// Collapsing gives a closed picture even while isExpanded() is still true. Likewise Unmarked
// outranks both Marked and the view's marked item. Expanding with Marked on a closed folder gives
// FolderOpenMarked, while FirstDisplay skips all this and gives the plain closed picture.
int TreeViewFolderItem::GetIcon(MemoSelectView& view, uint32_t flags)
{
    if (flags & icon::FirstDisplay)
        return image::FolderClosed;
    bool open = ((flags & icon::Expanding) || (ViewItem() && ViewItem()->isExpanded()))
        && !(flags & icon::Collapsing);
    bool marked
        = !(flags & icon::Unmarked) && ((flags & icon::Marked) || view.MarkedItem() == this);
    if (open)
        return marked ? image::FolderOpenMarked : image::FolderOpen;
    return marked ? image::FolderClosedMarked : image::FolderClosed;
}

bool TreeViewFolderItem::GetLocationPath(MemoSelectView& view, std::u16string& segment)
{
    if (ViewItem() == view.RootItem())
        segment = u"default";
    else if (ViewItem() == view.VirtualRootItem())
        segment = u"@vfolder";
    else
        segment = FromQString(ViewItem()->text(0));
    return true;
}

// Adds the listed children to the item without removing what is there, so the caller has to start
// from an item without listed children.
bool TreeViewFolderItem::Expand(MemoSelectView& view)
{
    std::u16string uri;
    if (!view.GetURI(ViewItem(), uri))
        return false;
    // Cleared first, so that an old failure does not outlast a successful read.
    m_listingError = ERROR_SUCCESS;
    TreeListing listing;
    if (!listing.Read(view.Settings().rootFolder, view.PathOf(ViewItem()), uri)) {
        // Kept in the item, because later calls may overwrite the last error before the tree tells
        // why the folder stayed empty.
        m_listingError = GetLastError();
        return false;
    }
    for (size_t i = 0; i < listing.Count(); ++i) {
        if (listing.IsFolder(i)) {
            view.InsertItem(
                ViewItem(), listing.Label(i), std::make_unique<TreeViewFolderItem>(), true);
        } else if (!view.InsertFile(ViewItem(), listing.Uri(i), listing.Label(i), true, false)) {
            // Children added before this point stay in the tree, and m_listingError stays at
            // success because the reading itself worked.
            return false;
        }
    }
    return true;
}
