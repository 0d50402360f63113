// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/FindCommands.h"

#include <memory>
#include <string>

#include "crypt/PasswordManager.h"
#include "messages/MessageIds.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "search/SearchEngine.h"
#include "search/TreeSearchContext.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "ui/common/QtText.h"
#include "ui/frame/FrameExtensions.h"
#include "ui/search/QuickFilterDialog.h"
#include "ui/search/SearchDialog.h"
#include "ui/search/SearchProgressDialog.h"
#include "ui/search/SearchState.h"
#include "vfolder/VFManager.h"

namespace {

// The repository's name for the note store in URIs.
constexpr std::u16string_view kNoteStore = u"default";

void ShowInfo(SearchHost& host, unsigned message)
{
    ShowMessageBox(ToOwner(host.Owner()), MessageView(message), u"Vellu", MB_ICONINFORMATION);
}

// The walk reports where it stopped as a path; a folder entry carries no trailing
// backslash there, but the tree finds folders only by their folder form.
std::u16string StopItemPath(const TreeSearchContext& context)
{
    std::u16string path(context.StopRelativePath());
    uint32_t attributes = GetFileAttributes(context.pathBuffer);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
        && !path.empty() && path.back() != u'\\')
        path.push_back(u'\\');
    return path;
}

} // namespace

void RunFind(SearchHost& host, bool treeMode)
{
    SearchDialogData data;
    if (ShowSearchDialog(data, host.Owner(), treeMode) != IDOK)
        return;

    auto engine = std::make_unique<SearchEngine>();
    (void)engine->Init(data.includeEncrypted, data.fileNameMode, &host.Passwords());
    std::string errorText;
    if (!engine->Prepare(data.pattern, data.caseSensitive, errorText)) {
        // The engine's own English text; the previous engine stays current.
        QString text = QString::fromUtf8(errorText.data(), qsizetype(errorText.size()));
        ShowMessageBox(ToOwner(host.Owner()), FromQString(text), u"Vellu", MB_ICONWARNING);
        return;
    }
    host.SetSearchEngine(std::move(engine));
    host.Search().startedInTree = (treeMode);

    if (treeMode) {
        SearchTree(host, !data.directionUp, false);
        host.Search().selectionMoved = (false);
        return;
    }
    // A new Find in the note always starts at its top and goes forwards.
    (void)host.FindInNote(true, true, true);
    host.Search().restart = (false);
}

void RunFindAgain(SearchHost& host, bool forward)
{
    if (!host.Search().Engine()) {
        RunFind(host, host.ActivePane() == kTreePane);
        return;
    }
    if (host.ActivePane() == kTreePane) {
        SearchTree(host, forward, !host.Search().selectionMoved);
        host.Search().selectionMoved = (false);
        return;
    }
    bool inTree = host.Search().startedInTree;
    bool found = host.FindInNote(host.Search().restart, forward, !inTree);
    host.Search().restart = (false);
    if (found || !inTree)
        return;
    // The note has no further match: go on with the notes after (or before) it.
    host.ActivatePane(kTreePane);
    SearchTree(host, forward, !host.Search().selectionMoved);
    host.Search().selectionMoved = (false);
}

void SearchTree(SearchHost& host, bool forward, bool skipFirst)
{
    SearchEngine* engine = host.Search().Engine();
    std::u16string uriText;
    if (!engine || !host.SelectedUri(uriText))
        return;
    NoteURI uri;
    std::u16string repository;
    if (!uri.Init(uriText) || !uri.GetRepositoryName(repository) || repository != kNoteStore)
        return;
    Repository& store = host.Store();
    TreeSearchContext context;
    if (!store.GetPhysicalPath(uri, context.startPath))
        return;
    context.engine = engine;
    context.forward = forward;
    context.skipFirst = skipFirst;
    context.rootLength = store.RootFolder().size();

    bool hadPassword = host.HasPassword();
    TreeSearchResult result = RunSearchProgressDialog(context, host.Owner());
    // A password given to the worker started the manager's check timer from that
    // thread, where a window timer cannot start; start it here.
    if (!hadPassword && host.HasPassword())
        host.StartPasswordTimer(int(PasswordManager::kCheckTimerPeriodMs));

    switch (result) {
    case TreeSearchResult::Found:
        host.ShowItemByPath(context.StopRelativePath(), true, true);
        // A note found by its file name may have no match in its text.
        (void)host.FindInNote(true, true, true);
        break;
    case TreeSearchResult::NotFound:
        // Notes passed over unread may hold the text: the user learns how many.
        if (uint32_t unread = context.notesUnreadable.load(); unread > 0)
            ShowMessageBox(ToOwner(host.Owner()),
                FromQString(FormatMessageText(kMsgNotFoundUnreadable, unread)), u"Vellu",
                MB_ICONINFORMATION);
        else
            ShowInfo(host, kMsgStringNotFound);
        break;
    case TreeSearchResult::Failed:
        host.ShowItemByPath(StopItemPath(context), true, false);
        ShowMessageBox(ToOwner(host.Owner()),
            FromQString(FormatMessageText(kMsgSearchFailed, context.errorCode)), u"Vellu",
            MB_ICONERROR);
        break;
    case TreeSearchResult::Cancelled:
        host.ShowItemByPath(StopItemPath(context), true, false);
        ShowInfo(host, kMsgSearchCanceled);
        break;
    }
}

std::u16string QuickFilterFolder(SearchHost& host)
{
    std::u16string uriText;
    if (!host.SelectedUri(uriText))
        return {};
    NoteURI uri;
    NoteURI folder;
    std::u16string repository;
    if (!uri.Init(uriText) || !uri.GetRepositoryName(repository) || repository != kNoteStore
        || !host.Store().GetAttachURI(uri, folder))
        return {};
    std::u16string path;
    std::u16string_view rest = folder.GetPath();
    if (!rest.empty() && rest.front() == u'/')
        rest.remove_prefix(1);
    for (char16_t c : rest)
        path.push_back(c == u'/' ? u'\\' : c);
    return path;
}

void RunQuickFilter(SearchHost& host)
{
    QuickFilterData data;
    data.folder = QuickFilterFolder(host);
    if (!ShowQuickFilterDialog(data, host.Owner()))
        return;
    VFManager* manager = host.VirtualFolders();
    if (!manager)
        return;
    // A pattern that does not compile creates nothing, and nothing is shown.
    if (!manager->CreateGrepFolder(data.folder.c_str(), data.pattern.c_str(), data.caseSensitive,
            data.includeEncrypted, data.fileNameMode, false))
        return;
    if (!host.InsertVirtualFolder())
        ShowMessageBox(
            ToOwner(host.Owner()), MessageView(kMsgCreateVFolderFailed), u"Vellu", MB_ICONERROR);
}
