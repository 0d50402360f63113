// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/MemoManager.h"

#include <QFileSystemWatcher>
#include <QTimer>
#include <QTreeWidgetItem>

#include <utility>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "search/SearchEngine.h"
#include "settings/Property.h"
#include "store/MemoNote.h"
#include "store/NoteFileNaming.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/SaveReport.h"
#include "store/StorePath.h"
#include "text/CodePageText.h"
#include "text/StringUtil.h"
#include "ui/common/QtText.h"
#include "ui/frame/FrameInterfaces.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/NewFolderDialog.h"

// Moves note text between the store and the detail pane and keeps the tree in step. LoadMemo fills
// the pane, sets its URI and records the file's state; SaveIfModified compares with that state,
// chooses between a new name and the existing file, stores the text, then updates tree, pane and
// record. The pane's URI ties the methods together: without one, a save creates a new note. Init
// must come before the loading and saving methods, as they use its pointers unchecked.
MemoManager::MemoManager(const Property& settings, Repository& store)
    : m_settings(settings)
    , m_store(store)
{ }

MemoManager::~MemoManager() = default;

const std::u16string& MemoManager::RootFolder() const
{
    return m_settings.rootFolder;
}

QWidget* MemoManager::Owner() const
{
    return m_panes ? m_panes->Owner() : nullptr;
}

// The arguments are kept as plain pointers and must outlive their use here. The pane starts
// without a URI, so text typed before a note is opened is saved as a new one.
void MemoManager::Init(MemoDetailsView* detailView, MemoSelectView* treeView, FramePanes& panes,
    FrameIndicators& indicators, FrameNoteHost& notes)
{
    m_detailView = detailView;
    m_treeView = treeView;
    m_panes = &panes;
    m_indicators = &indicators;
    m_notes = &notes;
    if (m_detailView)
        m_detailView->SetURI(std::nullopt);
}

// False means the URI gives no note or the file's attributes cannot be read. A cancelled password
// or a failed read puts a message in the pane and returns true, because the pane has then been
// taken over.
bool MemoManager::LoadMemo(std::u16string_view uri)
{
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(uri);
    if (!note)
        return false;
    SecureWString text;
    NoteFileState loaded;
    bool lossy = false;
    for (;;) {
        // Cleared on every round: an ERROR_INVALID_PASSWORD left from the round before would
        // otherwise make a later failure of another kind ask again without end.
        SetLastError(ERROR_SUCCESS);
        SecureAString bytes = note->ReadMemoBodyA(m_passwordManager, loaded);
        if (!bytes.IsNull() && ToWideString(bytes.View(), text)) {
            // Lossy means that the bytes do not come back the same after conversion to wide text
            // and back, so saving the shown text would change the file.
            lossy = !RoundTripsThroughWide(bytes.View());
            break;
        }
        // A wrong password was forgotten by the reader: ask again. A cancel (or any other
        // failure) ends the opening.
        if (GetLastError() == ERROR_INVALID_PASSWORD)
            continue;
        // The message is set read-only and without a URI, so it cannot be saved over the note it
        // stands for.
        m_detailView->SetMemo(MessageView(kMsgCantOpenMemo), 0, true);
        m_detailView->SetURI(std::nullopt);
        ForgetDiskState();
        return true;
    }
    int32_t caret = 0;
    NoteURI noteUri;
    // A missing or unreadable caret position is no reason to refuse the note; it opens at the
    // start.
    if (!noteUri.Init(uri) || !m_store.LoadCaretPos(noteUri, caret))
        caret = 0;
    bool readOnly = m_settings.openReadOnly != 0;
    if (!readOnly) {
        uint32_t attributes = GetFileAttributes(note->GetFullPath());
        // The pane has not been touched yet, so the note shown before stays in place.
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return false;
        readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    }
    m_detailView->SetMemo(std::move(text), caret, readOnly || lossy);
    m_detailView->SetURI(std::u16string(uri));
    RememberDiskState(loaded);
    // SaveIfModified reads this later: if the user makes a lossy note writable, the edits go into
    // a new file beside it.
    m_lossless = !lossy;
    if (lossy) {
        std::u16string name(LastPart(note->GetMemoPath()));
        ShowMessageBox(ToOwner(Owner()),
            FromQString(FormatMessageText(kMsgNotTextOpenedReadOnly, ToQString(name))), u"Vellu",
            MB_OK | MB_ICONWARNING);
    }
    return true;
}

bool MemoManager::ConfirmCodePageLoss()
{
    // True means go on. Unmodified or read-only text will not be saved, so nothing can be lost.
    if (!m_detailView->IsModify() || m_detailView->IsReadOnly())
        return true;
    SecureWString text = m_detailView->GetMemo();
    // Null text also goes on; SaveIfModified meets the same case and reports it as lack of memory.
    return text.IsNull() || ConfirmCodePageLoss(text.View());
}

bool MemoManager::ConfirmCodePageLoss(std::u16string_view text)
{
    constexpr size_t kShownCharacters = 20;
    std::u16string lost = CharactersLostInCodePage(text, kShownCharacters);
    if (lost.empty())
        return true;
    QString shown;
    for (QChar c : ToQString(lost)) {
        // Puts a space between characters but not inside a surrogate pair: two lost letters show
        // as "x y", while a character made of two UTF-16 units stays whole.
        if (!shown.isEmpty() && !c.isLowSurrogate())
            shown += QLatin1Char(' ');
        shown += c;
    }
    if (ShowMessageBox(ToOwner(Owner()), FromQString(FormatMessageText(kMsgCodePageLoses, shown)),
            u"Vellu", MB_YESNO | MB_ICONWARNING)
        == IDYES)
        return true;
    m_panes->ActivatePane(kDetailPane);
    return false;
}

// False means only that the save failed. No and Cancel both return true, so a caller that passes
// answer must look at it before it drops the text. With a null answer neither the save question
// nor the code page question is asked, though a change on disk can still raise one.
bool MemoManager::SaveIfModified(int* answer, bool saveAsNew, SaveOccasion occasion)
{
    if (answer)
        *answer = kAnswerGoOn;
    // Nothing to write, but the caret may have moved, and its position is kept for read-only notes
    // too.
    if (!m_detailView->IsModify() || m_detailView->IsReadOnly()) {
        (void)StoreCaretPos();
        return true;
    }
    // With the question switched off in the settings the edits are saved straight away; the code
    // page question below still comes.
    if (answer && !m_settings.disableSaveDlg) {
        *answer = ShowMessageBox(ToOwner(Owner()), MessageView(kMsgSaveChangesQuestion),
            MessageView(kMsgConfirm), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (*answer == kAnswerNo || *answer == kAnswerCancel)
            return true;
    }
    SecureWString text = m_detailView->GetMemo();
    if (text.IsNull()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // A person is asked about this save: typed characters are not lost without a word.
    if (answer && !ConfirmCodePageLoss(text.View())) {
        *answer = kAnswerCancel;
        return true;
    }
    // A copy, because SaveNewMemo puts a new URI into the pane while this one still serves as the
    // template.
    std::optional<std::u16string> uri = m_detailView->GetURI();
    // Set where the note was just given a free name: the save claims it.
    bool claimsName = true;
    // What the save may replace: the file as loaded, or as the person agreed to overwrite
    // it. Whatever else is found there at the moment of the save is kept as a note.
    SaveReport report;
    report.expected = m_loaded;
    if (saveAsNew) {
        std::optional<std::u16string> templateUri = uri;
        if (!SaveNewMemo(text.View(), templateUri ? &*templateUri : nullptr))
            return false;
    } else if (!uri) {
        if (!SaveNewMemo(text.View(), nullptr))
            return false;
        m_indicators->SetNewIndicator(false);
    } else if (!m_lossless) {
        // Made writable by hand: the file keeps its bytes, the edits go beside it.
        NoteURI note;
        NoteURI folder;
        if (!note.Init(*uri) || !note.GetParent(folder)
            || !SaveNewMemoIn(text.View(), &*uri, folder.GetFullURI()))
            return false;
    } else if (std::optional<DiskCheck> check = CheckDisk();
               check && check->change != DiskChange::None) {
        // Another program changed the file since it was loaded: never write over it
        // unless the user says so.
        int choice = std::exchange(m_presetDiskAnswer, 0);
        // 0 means no answer was set beforehand. The exchange has cleared the preset, so it serves
        // one save only. An unattended save has nobody to ask and keeps both versions.
        if (choice == 0)
            choice = occasion == SaveOccasion::Unattended ? IDKEEPBOTH : AskAboutDiskChange(*check);
        // Returns before anything is stored: the disk version takes the place of the edits.
        if (choice == IDRELOAD)
            return ReloadFromDisk(*check);
        if (choice == IDKEEPBOTH) {
            NoteURI note;
            NoteURI folder;
            if (!note.Init(*uri) || !note.GetParent(folder)
                || !SaveNewMemoIn(text.View(), &*uri, folder.GetFullURI()))
                return false;
        } else if (choice != IDOVERWRITE) {
            // Any other answer stops the save and leaves the edits in the pane.
            if (answer)
                *answer = kAnswerCancel;
            return true;
        } else {
            claimsName = false;
            // Agreement covers the version the user was asked about and no later one; a further
            // change before the write still differs from this and is kept.
            report.expected = check->now;
        }
    } else {
        claimsName = false;
    }
    // Read again from the pane: after SaveNewMemo or SaveNewMemoIn it is the name just given,
    // otherwise the URI the note had.
    std::u16string oldUri = *m_detailView->GetURI();
    NoteURI current;
    if (!current.Init(oldUri))
        return false;
    NoteURI newUri;
    std::u16string headline;
    // Create is for a name chosen a moment ago, Update for a file that is already there. Only
    // Update fills the report, so after a Create there is nothing to tell below.
    bool stored = claimsName ? m_store.Create(current, text.View(), newUri, headline)
                             : m_store.Update(current, text.View(), newUri, headline, &report);
    if (!stored)
        return false;
    ReportSaveSideEffects(report, newUri);
    m_detailView->ResetModify();
    std::u16string newText(newUri.GetFullURI());
    // The tree still knows the item by its old URI, so it gets both.
    if (!m_treeView->UpdateHeadline(oldUri, newText, headline)) {
        // The file is saved; only the tree could not follow. Nothing is lost.
    }
    m_indicators->SetModified(false);
    m_detailView->SetURI(newText);
    SecureAString written;
    // The bytes just written become the state the next disk check compares with; otherwise this
    // save would look like a change by another program.
    if (ToCodePageString(text.View(), written))
        RememberSavedState(written.View());
    else
        RememberDiskState(std::nullopt);
    (void)StoreCaretPos();
    return true;
}

void MemoManager::ReportSaveSideEffects(const SaveReport& report, const NoteURI& saved)
{
    std::u16string savedPath;
    // The path is needed only for the messages, so it is not looked up after an ordinary save.
    if (!report.keptOutsideFile.empty() || !report.oldFileLeft.empty())
        (void)m_store.GetPhysicalPath(saved, savedPath);
    if (!report.keptOutsideFile.empty()) {
        ShowMessageBox(ToOwner(Owner()),
            FromQString(
                FormatMessageText(kMsgOutsideVersionKept, ToQString(ToDisplayPath(savedPath)),
                    ToQString(ToDisplayPath(report.keptOutsideFile)))),
            u"Vellu", MB_OK | MB_ICONWARNING);
        // The kept note shows in its folder at once, not only when the disk is looked at.
        m_treeView->RefreshExpanded();
    }
    if (!report.oldFileLeft.empty()) {
        QString text = FormatMessageText(kMsgOldFileNotDeleted, ToQString(ToDisplayPath(savedPath)),
                           ToQString(ToDisplayPath(report.oldFileLeft)))
            + u'\n' + QString::fromStdString(ErrorReason(report.oldFileError));
        ShowMessageBox(ToOwner(Owner()), FromQString(text), u"Warning", MB_OK | MB_ICONWARNING);
        m_treeView->RefreshExpanded();
    }
}

// Picks the folder for a new note from the tree: the selected folder, the parent of a selected
// note, or the default root when the tree gives no URI.
bool MemoManager::SaveNewMemo(std::u16string_view text, const std::u16string* templateUri)
{
    std::u16string selected;
    if (!m_treeView->GetURI(nullptr, selected))
        selected = std::u16string(kDefaultRepositoryURI);
    NoteURI selectedUri;
    if (!selectedUri.Init(selected))
        return false;
    NoteURI folderUri = selectedUri;
    if (selectedUri.IsLeaf() && !selectedUri.GetParent(folderUri))
        return false;
    std::u16string repository;
    if (!folderUri.GetRepositoryName(repository))
        return false;
    // A virtual folder holds no files, and the folder of a link's note may be gone: new
    // notes go to the root folder then.
    std::u16string folderPath;
    auto isFolder = [&folderPath] {
        uint32_t attributes = GetFileAttributes(folderPath);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    // The order matters: isFolder looks at folderPath, which GetPhysicalPath has to fill first.
    if (repository != u"default" || !m_store.GetPhysicalPath(folderUri, folderPath)
        || !isFolder()) {
        if (!folderUri.Init(kDefaultRepositoryURI))
            return false;
    }
    return SaveNewMemoIn(text, templateUri, folderUri.GetFullURI());
}

// Writes no file: it finds a free name, adds the tree item and points the pane at it.
// SaveIfModified then stores the text under that URI with Create, so the two must stay together.
bool MemoManager::SaveNewMemoIn(
    std::u16string_view text, const std::u16string* templateUri, std::u16string_view folderText)
{
    NoteURI folderUri;
    if (!folderUri.Init(folderText))
        return false;
    // The folder's own item, not the nearest one the tree has: the new item goes into it.
    QTreeWidgetItem* folderItem = m_treeView->ShowItemByURI(folderUri.GetFullURI(), false, false);
    std::u16string found;
    if (!folderItem || !m_treeView->GetURI(folderItem, found) || !folderUri.IsSameItem(found)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    m_treeView->ExpandItem(folderItem, true);
    NoteURI model;
    if (templateUri && !model.Init(*templateUri))
        return false;
    NoteURI named;
    std::u16string headline;
    if (!m_store.NameNewNote(folderUri, text, templateUri ? &model : nullptr, named, headline))
        return false;
    std::u16string uri(named.GetFullURI());
    // Inserted under the same URI the pane gets, so that UpdateHeadline can find the item after
    // the store.
    m_treeView->InsertFile(folderItem, uri, headline, false, false);
    m_detailView->SetURI(uri);
    // The recorded state belongs to the file loaded before and says nothing about the new name.
    ForgetDiskState();
    return true;
}

// The name must be a single path part. "a/b" would reach into another folder and ".." would lead
// out of the container, so both are refused.
bool IsAcceptableFolderName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    return name.find(u'\\') == std::u16string_view::npos
        && name.find(u'/') == std::u16string_view::npos;
}

bool MemoManager::MakeNewFolder(QWidget* owner, QTreeWidgetItem* item)
{
    NewFolderDialog dialog;
    // Cancel is not a failure: the caller shows an error box on false.
    if (RunDialog(dialog, kNewFolderDialogId, owner) != IDOK)
        return true;
    return CreateFolder(item, dialog.Name());
}

bool MemoManager::CreateFolder(QTreeWidgetItem* item, std::u16string name)
{
    std::u16string path;
    QTreeWidgetItem* container = m_treeView->GetPathForNewItem(item, path);
    if (!container || MemoSelectView::ObjectOf(container) == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Only a real folder can hold a folder; a virtual folder's parent is the root.
    if (m_treeView->VirtualRootItem()
        && (container == m_treeView->VirtualRootItem()
            || container->parent() == m_treeView->VirtualRootItem())) {
        container = m_treeView->RootItem();
        path.clear();
    }
    // Done before the name is judged, so a closing backslash is forgiven: "Notes\" followed by
    // spaces becomes "Notes" and passes, while a backslash in the middle is still refused.
    TrimTrailingSpaces(name);
    StripTrailingBackslashes(name);
    if (!IsAcceptableFolderName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::u16string containerUri;
    NoteURI parent;
    if (!m_treeView->GetURI(container, containerUri) || !parent.Init(containerUri)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    NoteURI created;
    if (!m_store.CreateFolder(parent, name, created))
        return false;
    // Added only after the store has made the folder, so a failure leaves no item without a folder
    // behind it.
    m_treeView->CreateNewFolder(container, name);
    return true;
}

// Neither saves nor asks; unsaved edits are gone afterwards, so callers deal with them first.
bool MemoManager::ClearMemo()
{
    m_detailView->SetMemo(u"", 0, false);
    m_detailView->SetURI(std::nullopt);
    ForgetDiskState();
    m_indicators->SetNewIndicator(true);
    return true;
}

bool MemoManager::StoreCaretPos()
{
    if (!m_settings.keepCaret)
        return true;
    int position = m_detailView->GetCaretPos();
    const std::optional<std::u16string>& uri = m_detailView->GetURI();
    // No note, or a caret still where it was on loading, counts as success and writes nothing.
    if (!uri || position == m_detailView->GetInitialCaretPos())
        return true;
    NoteURI note;
    return note.Init(*uri) && m_store.SaveCaretPos(note, position);
}

bool MemoManager::GetCurrentSelectedPath(std::u16string& path) const
{
    std::u16string text;
    // The open note decides; the tree is asked only when the pane has no URI. For a note the
    // result is its parent folder, without a trailing backslash.
    if (m_detailView->GetURI())
        text = *m_detailView->GetURI();
    else if (!m_treeView->GetURI(nullptr, text))
        return false;
    NoteURI uri;
    if (!uri.Init(text))
        return false;
    NoteURI folder = uri;
    if (uri.IsLeaf() && !uri.GetParent(folder))
        return false;
    if (!folder.GetFilePath(path))
        return false;
    StripTrailingBackslashes(path);
    return true;
}

bool MemoManager::IsCurrentNote(std::u16string_view uri) const
{
    const std::optional<std::u16string>& current = m_detailView->GetURI();
    if (!current)
        return false;
    NoteURI a;
    // Compared as items and not as plain text. With no open note, or a URI that does not parse,
    // the answer is false.
    return a.Init(*current) && a.IsSameItem(uri);
}

bool MemoManager::CloseWithQuestion()
{
    return m_notes->CloseNote(true);
}

void MemoManager::SelectAll()
{
    m_detailView->SelectAll();
}
