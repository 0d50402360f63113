#include "ui/search/FindCommands.h"

#include <memory>
#include <string>

#include "crypt/PasswordManager.h"
#include "platform/FileSystem.h"
#include "platform/Ports.h"
#include "search/SearchEngine.h"
#include "search/TreeSearchContext.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "ui/common/QtText.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/MemoManager.h"
#include "ui/frame/PasswordAdapter.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/search/QuickFilterDialog.h"
#include "ui/search/SearchDialog.h"
#include "ui/search/SearchProgressDialog.h"
#include "vfolder/VFManager.h"

namespace {

constexpr int kTreePane = 1;

// The repository's name for the note store in URIs.
constexpr std::u16string_view kNoteStore = u"default";

void ShowInfo(MainFrame& frame, unsigned message)
{
    ShowMessageBox(ToOwner(&frame), MessageView(message), u"Vellu", MB_ICONINFORMATION);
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

void RunFind(MainFrame& frame, bool treeMode)
{
    SearchDialogData data;
    if (ShowSearchDialog(data, &frame, treeMode) != IDOK)
        return;

    auto engine = std::make_unique<SearchEngine>();
    (void)engine->Init(data.includeEncrypted, data.fileNameMode, &frame.Passwords());
    std::string errorText;
    if (!engine->Prepare(data.pattern, data.caseSensitive, errorText)) {
        // The engine's own English text; the previous engine stays current.
        QString text = QString::fromUtf8(errorText.data(), qsizetype(errorText.size()));
        ShowMessageBox(ToOwner(&frame), FromQString(text), u"Vellu", MB_ICONWARNING);
        return;
    }
    frame.Memos().SetSearchEngine(std::move(engine));
    frame.Bars().EnableFindAgain();
    frame.SetSearchStartedInTree(treeMode);

    if (treeMode) {
        SearchTree(frame, !data.directionUp, false);
        frame.Memos().SetSelectionMoved(false);
        return;
    }
    // A new Find in the note always starts at its top and goes forwards.
    (void)frame.DetailView().FindInNote(true, true, true);
    frame.SetSearchRestart(false);
}

void RunFindAgain(MainFrame& frame, bool forward)
{
    MemoManager& memos = frame.Memos();
    if (!memos.GetSearchEngine()) {
        RunFind(frame, frame.ActivePane() == kTreePane);
        return;
    }
    if (frame.ActivePane() == kTreePane) {
        SearchTree(frame, forward, !memos.SelectionMoved());
        memos.SetSelectionMoved(false);
        return;
    }
    bool inTree = frame.SearchStartedInTree();
    bool found = frame.DetailView().FindInNote(frame.SearchRestart(), forward, !inTree);
    frame.SetSearchRestart(false);
    if (found || !inTree)
        return;
    // The note has no further match: go on with the notes after (or before) it.
    frame.ActivatePane(kTreePane);
    SearchTree(frame, forward, !memos.SelectionMoved());
    memos.SetSelectionMoved(false);
}

void SearchTree(MainFrame& frame, bool forward, bool skipFirst)
{
    MemoSelectView& tree = frame.TreeView();
    SearchEngine* engine = frame.Memos().GetSearchEngine();
    std::u16string uriText;
    if (!engine || !tree.GetURI(nullptr, uriText))
        return;
    NoteURI uri;
    std::u16string repository;
    if (!uri.Init(uriText) || !uri.GetRepositoryName(repository) || repository != kNoteStore)
        return;
    Repository& store = Repository::Instance();
    TreeSearchContext context;
    if (!store.GetPhysicalPath(uri, context.startPath))
        return;
    context.engine = engine;
    context.forward = forward;
    context.skipFirst = skipFirst;
    context.rootLength = store.RootFolder().size();

    PasswordManager& passwords = frame.Passwords();
    bool hadPassword = HasPassword(passwords);
    TreeSearchResult result = RunSearchProgressDialog(context, &frame);
    // A password given to the worker started the manager's check timer from that
    // thread, where a window timer cannot start; start it here.
    if (!hadPassword && HasPassword(passwords))
        frame.StartPasswordTimer(int(PasswordManager::kCheckTimerPeriodMs));

    switch (result) {
    case TreeSearchResult::Found:
        tree.ShowItemByPath(context.StopRelativePath(), true, true);
        // A note found by its file name may have no match in its text.
        (void)frame.DetailView().FindInNote(true, true, true);
        break;
    case TreeSearchResult::NotFound:
        ShowInfo(frame, 51);
        break;
    case TreeSearchResult::Failed:
        tree.ShowItemByPath(StopItemPath(context), true, false);
        ShowMessageBox(ToOwner(&frame), FromQString(FormatMessageText(80, context.errorCode)),
            u"Vellu", MB_ICONERROR);
        break;
    case TreeSearchResult::Cancelled:
        tree.ShowItemByPath(StopItemPath(context), true, false);
        ShowInfo(frame, 81);
        break;
    }
}

std::u16string QuickFilterFolder(MainFrame& frame)
{
    std::u16string uriText;
    if (!frame.TreeView().GetURI(nullptr, uriText))
        return {};
    NoteURI uri;
    NoteURI folder;
    std::u16string repository;
    if (!uri.Init(uriText) || !uri.GetRepositoryName(repository) || repository != kNoteStore
        || !Repository::Instance().GetAttachURI(uri, folder))
        return {};
    std::u16string path;
    std::u16string_view rest = folder.GetPath();
    if (!rest.empty() && rest.front() == u'/')
        rest.remove_prefix(1);
    for (char16_t c : rest)
        path.push_back(c == u'/' ? u'\\' : c);
    return path;
}

void RunQuickFilter(MainFrame& frame)
{
    QuickFilterData data;
    data.folder = QuickFilterFolder(frame);
    if (!ShowQuickFilterDialog(data, &frame))
        return;
    VFManager* manager = frame.VirtualFolders();
    if (!manager)
        return;
    // A pattern that does not compile creates nothing, and nothing is shown.
    if (!manager->CreateGrepFolder(data.folder.c_str(), data.pattern.c_str(), data.caseSensitive,
            data.includeEncrypted, data.fileNameMode, false))
        return;
    if (!frame.TreeView().InsertVirtualFolder())
        ShowMessageBox(ToOwner(&frame), MessageView(83), u"Vellu", MB_ICONERROR);
}
