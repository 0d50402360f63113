// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/LocalFileRepository.h"

#include <new>

#include "crypt/PasswordManager.h"
#include "platform/DevicePath.h"
#include "platform/FileState.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Trash.h"
#include "store/CryptedMemoNote.h"
#include "store/FinishedSuccessor.h"
#include "store/MemoNote.h"
#include "store/NoteFileNaming.h"
#include "store/NoteFileState.h"
#include "store/NoteFileWriter.h"
#include "store/NotePassword.h"
#include "store/NoteURI.h"
#include "store/PendingRemovals.h"
#include "store/PlainMemoNote.h"
#include "store/Repository.h"
#include "store/RepositoryScanners.h"
#include "store/SaveReport.h"
#include "store/StorePath.h"
#include "text/CodePageText.h"

namespace {

// Builds the URI in a local object and hands it to `option` only after Init succeeds, so a failure
// leaves the previous `option.newURI` as it was. A failed allocation becomes a last error and
// false, so callers need no exception handling of their own.
bool SetNewURI(URIOption& option, std::u16string_view text)
{
    try {
        auto uri = std::make_unique<NoteURI>();
        if (!uri->Init(text))
            return false;
        option.newURI = std::move(uri);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// The end of encrypting or decrypting a note: `option` names the new note, the old
// one is deleted (VELLU_ERR_OLD_FILE_NOT_DELETED when that fails) or, in a folder walk,
// handed to `removals`, which deletes it after the new file's folder is flushed.
bool ReplaceOldNote(std::unique_ptr<MemoNote> old, const MemoNote& successor,
    std::u16string& headline, URIOption& option, PendingRemovals* removals)
{
    // The new URI and headline go into `option` before the old file is touched. If the deletion
    // then fails, the caller still learns where the new note is; if building the URI fails, the
    // old note has not been deleted.
    if (!SetNewURI(option, successor.GetURI()))
        return false;
    option.newHeadline = std::move(headline);
    // When Add returns false, `old` must still hold the note, because the code below goes on to
    // delete through it.
    if (removals && removals->Add(old, successor.GetFullPath()))
        return true;
    bool keptElsewhere = false;
    // In a folder walk the new file was placed with its folder flush put off, so the flush has to
    // happen here before the old file goes. A failed flush short-circuits the condition and
    // DeleteMemoData is not called. Without `removals` no flush is asked for at this point.
    if ((removals && !NoteFileWriter::FlushParentFolder(successor.GetFullPath()))
        || !old->DeleteMemoData(&keptElsewhere)) {
        // The cause is saved first, because the next line overwrites the last error with the
        // general code.
        option.firstNoteError = GetLastError();
        SetLastError(VELLU_ERR_OLD_FILE_NOT_DELETED);
        return false;
    }
    option.textKeptElsewhere += keptElsewhere ? 1 : 0;
    return true;
}

// A folder walk flushes each folder once, after all its notes are placed.
FolderFlush FlushFor(const PendingRemovals* removals)
{
    return removals ? FolderFlush::Later : FolderFlush::Now;
}

// Copy and Move: `source` must be a note or folder and `destination` a folder
// (VELLU_ERR_NOT_NOTE_OR_FOLDER otherwise); `from` gets the source's options.
bool CheckTransfer(LocalFileRepository& repository, const NoteURI& source,
    const NoteURI& destination, URIOption& from)
{
    // Only validity is asked of the destination. The results of both GetOption calls can be
    // dropped because that method returns true even for an unknown kind and answers through
    // `isValid`.
    URIOption to(URIOption::kValidity);
    (void)repository.GetOption(source, from);
    (void)repository.GetOption(destination, to);
    if (!from.isValid || !to.isValid || !to.isFolder) {
        SetLastError(VELLU_ERR_NOT_NOTE_OR_FOLDER);
        return false;
    }
    return true;
}

} // namespace

// The root is stored without trailing backslashes, so code that joins paths adds exactly one
// separator itself. The context is kept as a pointer and read at each use, so later changes to its
// options take effect here.
LocalFileRepository::LocalFileRepository(
    std::u16string_view rootFolder, const RepositoryContext* context)
    : m_root(WithoutTrailingBackslashes(rootFolder))
    , m_context(context)
{ }

// Turns a URI into a full path without looking at the disk, so true does not mean that the file
// exists. `path` is untouched when a check refuses the URI, but may hold a partial path when
// memory runs out; use it only after true.
bool LocalFileRepository::GetPhysicalPath(const NoteURI& uri, std::u16string& path)
{
    std::u16string repository;
    if (uri.IsNull() || !uri.GetRepositoryName(repository)) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    std::u16string_view tail = uri.GetPath();
    if (repository != u"default" || HasDotSegment(tail)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    try {
        // The slash that starts the tail supplies the separator the root lacks: root C:\Notes and
        // tail /work/a.txt give C:\Notes\work\a.txt.
        path = m_root;
        for (char16_t c : tail)
            path += c == u'/' ? u'\\' : c;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// Judges by the URI's text alone, so a valid answer says nothing about a file being there. Only
// the fields whose flags are set in `option.flags` are written; the others keep what the caller
// had in them.
bool LocalFileRepository::GetOption(const NoteURI& uri, URIOption& option)
{
    std::u16string_view text = uri.GetFullURI();
    if (option.flags & URIOption::kValidity) {
        if (IsFolderURI(text)) {
            option.isValid = true;
            option.isFolder = true;
        } else if (EndsWithNoCase(text, u".txt") || EndsWithNoCase(text, u".chi")
            || EndsWithNoCase(text, u".chs")) {
            option.isValid = true;
            option.isFolder = false;
        } else {
            // An unknown kind returns early, leaving `isFolder`, `isEncrypted` and
            // `isSafeFileName` unset by this call. Callers must look at `isValid` before they
            // trust the other fields.
            option.isValid = false;
            return true;
        }
    }
    // Both encrypted kinds count here, while only .chs also means a random name: a.chi gives
    // encrypted but not random, a.chs gives both, and a.txt neither.
    if (option.flags & URIOption::kEncryption)
        option.isEncrypted = EndsWith(text, u".chi") || EndsWith(text, u".chs");
    if (option.flags & URIOption::kSafeFileName)
        option.isSafeFileName = text.size() > 4 && EndsWith(text, u".chs");
    return true;
}

// Goes from cheap to costly: the root has a fixed headline, most names give theirs through
// HeadlineOfName, and only a .chs note is opened and decrypted for its first line. That last step
// goes through the password manager, so it can fail where the others would not.
bool LocalFileRepository::GetHeadline(const NoteURI& uri, std::u16string& headline)
{
    if (uri.IsNull()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    std::u16string_view text = uri.GetFullURI();
    try {
        if (uri.IsRoot()) {
            headline = u"[root]";
            return true;
        }
        std::u16string name;
        if (!uri.GetBaseName(name))
            return false;
        std::u16string_view known;
        // `known` is a view into `name`, so it is copied into `headline` before `name` goes out of
        // scope.
        if (HeadlineOfName(name, IsFolderURI(text), known)) {
            headline.assign(known);
            return true;
        }
        std::unique_ptr<MemoNote> note = MemoNoteFromURI(text);
        if (!note)
            return false;
        SecureWString body = note->GetMemoBody(m_context->passwordManager);
        if (body.IsNull())
            return false;
        return GetHeadlineFromText(body.View(), headline);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

bool LocalFileRepository::HeadlineOfName(
    std::u16string_view name, bool isFolder, std::u16string_view& headline) const
{
    // A random-named note's headline is its first line; any other note's is its name
    // without the extension.
    if (isFolder)
        headline = name;
    else if (EndsWith(name, u".chs"))
        return false;
    else
        headline = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
    return true;
}

// ---- saving ----

namespace {

// Another writer (vellu-cli, the window, a sync tool) took the name between the look for
// a free one and the claim: the claim refuses, and the next free name is tried.
bool NameWasTaken()
{
    // Reads the last error, so it must be called straight after the failed claim, before another
    // call can replace the code.
    ErrorCode error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

} // namespace

// Saves in one of three ways: a new note that keeps its name goes to StoreNewNote, an existing one
// that keeps its name to SaveInPlace, and a note whose name must follow its changed text to
// SaveWithNewName. `newURI` and `headline` tell the caller which name the note has afterwards.
bool LocalFileRepository::Update(const NoteURI& uri, std::u16string_view text, NoteURI& newURI,
    std::u16string& headline, SaveReport* report)
{
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(uri.GetFullURI());
    if (!note)
        return false;
    std::u16string fullPath;
    if (!GetPhysicalPath(uri, fullPath))
        return false;
    // A read-only note is never changed, neither rewritten nor replaced by a renamed copy.
    uint32_t attributes = GetFileAttributes(fullPath);
    // A note not on disk yet (a new note, a keep-both copy) takes its name atomically.
    const bool isNew
        = attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
    // Only a missing file makes `isNew` true. When the attributes cannot be read for another
    // reason, the note is treated as an existing one.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The text is converted before anything is written, so text that cannot be converted leaves
    // the stored note as it was.
    SecureAString bytes;
    if (!ToCodePageString(text, bytes))
        return false;
    std::u16string current;
    if (!GetHeadline(uri, current))
        return false;
    URIOption option(URIOption::kSafeFileName);
    (void)GetOption(uri, option);

    bool inPlace = m_context->options.keepTitle || option.isSafeFileName;
    std::u16string next;
    if (!inPlace) {
        if (!GetHeadlineForNewName(text, note->GetMemoPath(), next))
            return false;
        inPlace = IsSameHeadlineStem(current, next);
    }
    if (inPlace && isNew)
        return StoreNewNote(
            *note, bytes.View(), fullPath, option.isSafeFileName, text, newURI, headline);
    if (inPlace) {
        if (!SaveInPlace(*note, bytes.View(), fullPath, report))
            return false;
        // A random name says nothing about the text: the tree shows its new first line.
        if (option.isSafeFileName && !GetHeadlineFromText(text, current))
            return false;
        newURI = uri;
        headline = std::move(current);
        return true;
    }
    std::u16string numbered;
    if (!SaveWithNewName(*note, bytes.View(), fullPath, next, numbered, report))
        return false;
    // SaveWithNewName has set the note's path to the name it really got, possibly a numbered one,
    // so the URI must be read from the note after that call and not from `uri`.
    if (!newURI.Init(note->GetURI()))
        return false;
    headline = std::move(numbered);
    return true;
}

// Only proposes a name: no file is written and nothing is reserved, so another writer may take the
// name before the note is stored. Create copes with that by moving on to another name. The
// template decides the kind and extension of the new note; without one it is a plain note.
bool LocalFileRepository::NameNewNote(const NoteURI& folder, std::u16string_view text,
    const NoteURI* templateNote, NoteURI& uri, std::u16string& headline) const
{
    std::u16string prefix;
    if (!folder.GetFilePath(prefix))
        return false;
    std::unique_ptr<MemoNote> model;
    if (templateNote) {
        model = MemoNoteFromURI(templateNote->GetFullURI());
        if (!model)
            return false;
    }
    std::unique_ptr<MemoNote> note;
    try {
        note = model ? model->GetNewInstance() : std::make_unique<PlainMemoNote>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!note)
        return false;
    std::u16string base;
    if (!GetHeadlineForNewName(text, model ? model->GetMemoPath() : u"", base))
        return false;
    UniqueFileName name;
    if (!GetUniqueFileName(m_root, prefix, base, note->GetExtension(), name)
        || !note->SetMemoPath(name.relativePath) || !uri.Init(note->GetURI()))
        return false;
    headline = std::move(name.headline);
    return true;
}

bool LocalFileRepository::CreateFolder(
    const NoteURI& parent, std::u16string_view name, NoteURI& newURI)
{
    // The name must be a single path part. An empty name, a dot name or one with a separator, such
    // as a\b, is refused before it is joined to the parent's path.
    if (name.empty() || name == u"." || name == u".."
        || name.find_first_of(u"\\/") != std::u16string_view::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::u16string path;
    if (!GetPhysicalPath(parent, path))
        return false;
    // The parent's path may come with or without its final backslash; adding it only when it is
    // missing gives one separator in both cases.
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    std::u16string relative;
    if (!parent.GetFilePath(relative))
        return false;
    if (!CreateDirectory(path + std::u16string(name)))
        return false;
    return newURI.InitByNotePath(relative + std::u16string(name) + u"\\");
}

bool LocalFileRepository::CopyFileInto(
    std::u16string_view sourcePath, const NoteURI& folder, std::u16string_view name)
{
    std::u16string path;
    if (!GetPhysicalPath(folder, path))
        return false;
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    // The last argument makes the copy fail when the name exists, so no file is overwritten.
    // Unlike Copy, this method does not try another name; choosing a free one is up to the caller.
    return CopyFile(sourcePath, path + std::u16string(name), true);
}

bool LocalFileRepository::Create(
    const NoteURI& uri, std::u16string_view text, NoteURI& newURI, std::u16string& headline)
{
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(uri.GetFullURI());
    std::u16string fullPath;
    SecureAString bytes;
    if (!note || !GetPhysicalPath(uri, fullPath) || !ToCodePageString(text, bytes))
        return false;
    URIOption option(URIOption::kSafeFileName);
    (void)GetOption(uri, option);
    return StoreNewNote(
        *note, bytes.View(), fullPath, option.isSafeFileName, text, newURI, headline);
}

// Shared by Update and Create. The save may settle on another name than `fullPath`, so the URI is
// taken from the note afterwards, and `headline` is assigned last, once nothing can fail any more.
bool LocalFileRepository::StoreNewNote(MemoNote& note, std::string_view bytes,
    std::u16string_view fullPath, bool randomName, std::u16string_view text, NoteURI& newURI,
    std::u16string& headline)
{
    std::u16string taken;
    if (!SaveNewNote(note, bytes, fullPath, randomName, taken))
        return false;
    // A random name says nothing about the text: the headline is its first line.
    if (randomName && !GetHeadlineFromText(text, taken))
        return false;
    if (!newURI.Init(note.GetURI()))
        return false;
    headline = std::move(taken);
    return true;
}

bool LocalFileRepository::SaveInPlace(
    MemoNote& note, std::string_view bytes, std::u16string_view fullPath, SaveReport* report)
{
    // Without a state to compare with, the file is replaced unconditionally. The guard below is
    // used only when the caller says what it last read from the file.
    if (!report || !report->expected)
        return NoteFileWriter::Place(note, m_context->passwordManager, bytes, fullPath,
            NoteFileWriter::Placement::Replace, fullPath, true);
    // Another program's file found in the note's place is kept beside it, numbered as a
    // copy of this note (a random name keeps its own kind).
    std::u16string headline;
    if (!GetHeadlineFromPath(note.GetMemoPath(), headline))
        return false;
    std::u16string_view name = LastPart(fullPath);
    UniqueFileName kept;
    ReplaceGuard guard { &*report->expected,
        { m_root, FolderPrefix(note.GetMemoPath()), headline, name.substr(name.size() - 4), {}, {},
            FolderFlush::Now },
        &kept };
    if (!NoteFileWriter::Place(note, m_context->passwordManager, bytes, fullPath,
            NoteFileWriter::Placement::Replace, fullPath, true, FolderFlush::Now, &guard))
        return false;
    // Reported only after the save succeeded, so a failed save leaves this field of the report
    // unchanged.
    report->keptOutsideFile = std::move(kept.fullPath);
    return true;
}

bool LocalFileRepository::SaveNewNote(MemoNote& note, std::string_view bytes,
    std::u16string_view fullPath, bool randomName, std::u16string& headline)
{
    if (!randomName) {
        std::u16string base;
        UniqueFileName name;
        if (!GetHeadlineFromPath(note.GetMemoPath(), base))
            return false;
        // The wanted path goes along with the folder and base name, so the note gets the name it
        // was given when that is free and a numbered one otherwise. `name` returns the one taken,
        // from which the note's path and headline are set.
        FreeNameRequest request { m_root, FolderPrefix(note.GetMemoPath()), base,
            note.GetExtension(), fullPath, {}, FolderFlush::Now };
        if (!NoteFileWriter::PlaceUnderFreeName(
                note, m_context->passwordManager, bytes, request, name)
            || !note.SetMemoPath(name.relativePath))
            return false;
        headline = std::move(name.headline);
        return true;
    }
    std::u16string folder(FolderPrefix(fullPath));
    std::u16string target(fullPath);
    // The first round tries the name the caller chose; each later round tries a freshly drawn one.
    // The limit keeps a folder that refuses every claim from holding the loop forever, and running
    // out is reported as ERROR_ALREADY_EXISTS.
    for (unsigned attempt = 0; attempt < NoteFileWriter::kMaxNameClaims; ++attempt) {
        if (NoteFileWriter::Place(note, m_context->passwordManager, bytes, target,
                NoteFileWriter::Placement::CreateNew, {}, false)) {
            std::u16string relative(FolderPrefix(note.GetMemoPath()));
            relative += LastPart(target);
            return note.SetMemoPath(relative);
        }
        std::u16string name;
        // Only a taken name is worth another draw. Any other failure, such as a full disk, ends
        // the save at once with its own error still set.
        if (GetLastError() != ERROR_ALREADY_EXISTS || !MakeRandomFileName(folder, name))
            return false;
        target = folder + name;
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
}

bool LocalFileRepository::SaveWithNewName(MemoNote& note, std::string_view bytes,
    std::u16string_view oldFullPath, std::u16string_view newHeadline, std::u16string& headline,
    SaveReport* report)
{
    UniqueFileName name;
    FreeNameRequest request { m_root, FolderPrefix(note.GetMemoPath()), newHeadline,
        note.GetExtension(), {}, oldFullPath, FolderFlush::Now };
    // Nothing has happened to the old file yet, so a failure here leaves the note as it was under
    // its old name.
    if (!NoteFileWriter::PlaceUnderFreeName(note, m_context->passwordManager, bytes, request, name))
        return false;
    // The new file is complete on disk: only now may the old one go, and only when it is
    // still what the caller read (another program's file there stays, as a note).
    if (report && report->expected && IsFileExist(oldFullPath)
        && !IsFileAsRead(oldFullPath, *report->expected)) {
        // Taking this branch skips the deletion. The save still succeeds under the new name, and
        // the report carries the path of the file that stayed.
        report->keptOutsideFile.assign(oldFullPath);
    } else if (!NoteFileWriter::PassFaultPoint(StoreStep::Remove) || !DeleteFile(oldFullPath)) {
        // The text is stored under the new name; the old name still shows the earlier
        // text, and the person is told so rather than finding two notes.
        ErrorCode error = GetLastError();
        // A missing old file is no problem to report: the goal is reached, as with a note that was
        // not on disk yet and got its name from the text.
        if (report && error != ERROR_FILE_NOT_FOUND) {
            report->oldFileLeft.assign(oldFullPath);
            report->oldFileError = error;
        }
    }
    (void)NoteFileWriter::FlushParentFolder(oldFullPath);
    // The caret file is moved to match the new name. Its result is ignored because losing a
    // position must not turn a stored text into a failed save.
    if (m_context->options.keepCaret)
        (void)MoveCaretFile(oldFullPath, name.fullPath);
    if (!note.SetMemoPath(name.relativePath))
        return false;
    headline = std::move(name.headline);
    return true;
}

// ---- delete, copy, move, rename ----

bool LocalFileRepository::Delete(const NoteURI& uri, URIOption& option)
{
    std::u16string_view text = uri.GetFullURI();
    // Checked before notes and folders part ways, because Trash handles both. The remaining code
    // deletes for good: a note through its own DeleteMemoData, a folder through the scanner.
    if (option.flags & URIOption::kToTrash)
        return Trash(uri, option);
    if (!IsFolderURI(text)) {
        std::unique_ptr<MemoNote> note = MemoNoteFromURI(text);
        bool keptElsewhere = false;
        if (!note || !note->DeleteMemoData(&keptElsewhere))
            return false;
        option.textKeptElsewhere += keptElsewhere ? 1 : 0;
        return true;
    }
    std::u16string path;
    if (!GetPhysicalPath(uri, path))
        return false;
    DeleteScanner scanner;
    if (scanner.Run(path))
        return true;
    // The error is read before the names are copied, since that work could change it, and is put
    // back at the end for the caller.
    ErrorCode error = GetLastError();
    if (error == VELLU_ERR_FOLDER_HAS_OTHER_FILES) {
        try {
            option.otherFiles = scanner.OtherFiles();
        } catch (const std::bad_alloc&) {
            option.otherFiles.clear(); // the refusal stands, only without the names
        }
    }
    SetLastError(error);
    return false;
}

// The trash keeps what the file manager can restore: the bytes as they are, a whole
// folder with whatever else it holds. A note's caret file is only a position: deleted.
bool LocalFileRepository::Trash(const NoteURI& uri, URIOption& option)
{
    std::u16string path;
    if (!GetPhysicalPath(uri, path))
        return false;
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    std::string hostPath = ToHostPath(path);
    // The root itself must not go to the trash, as every note of the store lies under it. Both
    // sides are compared in host form, the form that is passed on to MoveToTrash.
    if (hostPath == ToHostPath(m_root)) {
        SetLastError(VELLU_ERR_NOT_NOTE_OR_FOLDER);
        return false;
    }
    if (!MoveToTrash(hostPath, option.trashed))
        return false;
    if (!IsFolderURI(uri.GetFullURI()))
        (void)DeleteFile(CaretFilePath(path));
    // Deleting a caret file that does not exist leaves an error code behind. It is cleared so that
    // a caller reading the last error after success does not see it.
    SetLastError(ERROR_SUCCESS);
    return true;
}

// Works in three ways: a folder is copied by a scanner, a note with a readable name gets a free
// name in the destination, and a random-named note keeps its name if it can. For notes, `option`
// returns the new URI and headline; for a folder it is left alone.
bool LocalFileRepository::Copy(const NoteURI& source, const NoteURI& destination, URIOption& option)
{
    URIOption from(URIOption::kEncryption | URIOption::kSafeFileName | URIOption::kValidity);
    if (!CheckTransfer(*this, source, destination, from))
        return false;
    std::u16string sourcePath, destinationPath;
    if (!GetPhysicalPath(source, sourcePath) || !GetPhysicalPath(destination, destinationPath))
        return false;

    if (from.isFolder) {
        if (destinationPath.compare(0, sourcePath.size(), sourcePath) == 0) {
            SetLastError(VELLU_ERR_DESTINATION_INSIDE_SOURCE);
            return false;
        }
        std::u16string name;
        if (!GetHeadline(source, name))
            return false;
        CopyScanner scanner;
        return scanner.Run(sourcePath, destinationPath + name + u"\\");
    }

    std::u16string destinationFolder;
    if (!destination.GetFilePath(destinationFolder))
        return false;
    std::u16string sourceName(LastPart(sourcePath));

    // The headline comes from the file name and the bytes are copied as they stand, so an
    // encrypted note of this kind is copied without being decrypted. The new instance exists to
    // carry the copy's path and yield its URI.
    if (!from.isSafeFileName) {
        std::unique_ptr<MemoNote> note = MemoNoteFromURI(source.GetFullURI());
        if (!note)
            return false;
        std::unique_ptr<MemoNote> copy = note->GetNewInstance();
        std::u16string headline;
        UniqueFileName name;
        if (!copy || !GetHeadlineFromPath(note->GetMemoPath(), headline))
            return false;
        // The copy claims its name atomically: a name taken meanwhile means the next one.
        for (unsigned attempt = 0;; ++attempt) {
            if (!GetUniqueFileName(m_root, destinationFolder, headline, note->GetExtension(), name))
                return false;
            if (CopyFile(sourcePath, name.fullPath, true))
                break;
            // The loop has no condition of its own, so this line ends it: a failure other than a
            // taken name stops at once, and at most `kMaxNameClaims` copies are tried.
            if (!NameWasTaken() || attempt + 1 >= NoteFileWriter::kMaxNameClaims)
                return false;
        }
        if (!copy->SetMemoPath(name.relativePath))
            return false;
        option.newHeadline = std::move(name.headline);
        return SetNewURI(option, copy->GetURI());
    }

    // A random name carries over unless it is taken in the destination.
    std::u16string targetName = sourceName;
    // The headline needs the password; ask before anything is written so that a
    // cancelled prompt leaves no copy the tree would not show.
    std::u16string headline;
    if (!GetHeadline(source, headline))
        return false;
    for (unsigned attempt = 0;; ++attempt) {
        if (CopyFile(sourcePath, destinationPath + targetName, true))
            break;
        // The order matters: a new random name is drawn only after a clash and only while attempts
        // remain. The first attempt has already used the source's own name.
        if (!NameWasTaken() || attempt + 1 >= NoteFileWriter::kMaxNameClaims
            || !MakeRandomFileName(destinationPath, targetName))
            return false;
    }
    option.newHeadline = std::move(headline);
    return SetNewURI(option, std::u16string(destination.GetFullURI()) + targetName);
}

bool LocalFileRepository::Move(const NoteURI& source, const NoteURI& destination, URIOption&)
{
    URIOption from(URIOption::kEncryption | URIOption::kSafeFileName | URIOption::kValidity);
    if (!CheckTransfer(*this, source, destination, from))
        return false;
    if (!from.isFolder)
        return true;
    std::u16string sourcePath, destinationPath;
    if (!GetPhysicalPath(source, sourcePath) || !GetPhysicalPath(destination, destinationPath))
        return false;
    if (destinationPath.compare(0, sourcePath.size(), sourcePath) == 0) {
        SetLastError(VELLU_ERR_DESTINATION_INSIDE_SOURCE);
        return false;
    }
    std::u16string folder = WithoutTrailingBackslashes(sourcePath);
    std::u16string name(LastPart(folder));
    if (!MoveFile(folder, destinationPath + name))
        return false;
    (void)NoteFileWriter::FlushParentFolder(folder);
    return true;
}

// Folders and notes follow different rules. A folder name with a separator is refused, while a
// note's name has its invalid characters dropped and keeps its extension. Only a renamed note sets
// `option.newURI`; a renamed folder leaves `option` unchanged.
bool LocalFileRepository::Rename(const NoteURI& uri, std::u16string_view newName, URIOption& option)
{
    URIOption state(URIOption::kEncryption | URIOption::kSafeFileName | URIOption::kValidity);
    (void)GetOption(uri, state);
    if (!state.isValid) {
        SetLastError(VELLU_ERR_NOT_NOTE_OR_FOLDER);
        return false;
    }
    if (state.isFolder) {
        if (newName.empty()) {
            SetLastError(ERROR_NO_DATA);
            return false;
        }
        // The name is used as typed, but it must stay one name in the same folder.
        if (newName.find_first_of(u"\\/") != std::u16string_view::npos || newName == u"."
            || newName == u"..") {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        if (uri.IsRoot()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        std::u16string path;
        if (!GetPhysicalPath(uri, path))
            return false;
        std::u16string folder = WithoutTrailingBackslashes(path);
        // Cuts the last part off and keeps the separator before it: C:\Notes\work has 13
        // characters and work has 4, so the first 9, C:\Notes\, remain and the new name is
        // appended.
        std::u16string target(folder.substr(0, folder.size() - LastPart(folder).size()));
        target += newName;
        return MoveFile(folder, target);
    }
    // A random-named note shows its first line as headline, so a new file name would not change
    // what the tree shows.
    if (state.isSafeFileName) {
        SetLastError(VELLU_ERR_RANDOM_NAME_RENAME);
        return false;
    }
    if (newName.empty()) {
        SetLastError(ERROR_NO_DATA);
        return false;
    }
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(uri.GetFullURI());
    if (!note)
        return false;
    std::u16string name = DropInvalidFileChars(newName);
    // Nothing left would make a file of no kind, which the tree never shows.
    if (name.empty()) {
        SetLastError(ERROR_NO_DATA);
        return false;
    }
    std::u16string relative(FolderPrefix(note->GetMemoPath()));
    relative += name;
    relative += note->GetExtension();
    // The old path is taken while the note still has it; SetMemoPath below changes the note's
    // path, and the caret file is found by the old one.
    std::u16string oldFullPath = note->GetFullPath();
    std::u16string newFullPath = m_root + u"\\" + relative;
    if (!MoveFile(oldFullPath, newFullPath))
        return false;
    (void)MoveCaretFile(oldFullPath, newFullPath);
    if (!note->SetMemoPath(relative))
        return false;
    return SetNewURI(option, note->GetURI());
}

// ---- encryption ----

bool LocalFileRepository::SetOption(const NoteURI& uri, URIOption& option)
{
    // Encryption is the only option that can be changed here; a request without that flag succeeds
    // and does nothing.
    if (!(option.flags & URIOption::kEncryption))
        return true;
    std::u16string_view text = uri.GetFullURI();
    if (IsFolderURI(text))
        return SetFolderEncryption(uri, option);
    std::u16string path;
    if (!GetPhysicalPath(uri, path))
        return false;
    // Another process working on the same folder's notes takes turns with this one.
    FileHandle turn = LockFolder(FolderPrefix(path));
    // `turn` stays in scope until SetNoteEncryption has returned, so the turn covers both writing
    // the new file and deleting the old one.
    if (!turn.IsValid())
        return false;
    return SetNoteEncryption(text, option, nullptr);
}

bool LocalFileRepository::SetNoteEncryption(
    std::u16string_view uriText, URIOption& option, PendingRemovals* removals)
{
    return option.isEncrypted ? EncryptNote(uriText, option, removals)
                              : DecryptNote(uriText, option, removals);
}

// Reads the note, chooses the new name, looks for a finished copy from an earlier run, and only
// then writes. Each way out ends in ReplaceOldNote, so the old file goes only once an encrypted
// successor is known to exist. The buffers with readable text are cleared as soon as their last
// use is over.
bool LocalFileRepository::EncryptNote(
    std::u16string_view uriText, URIOption& option, PendingRemovals* removals)
{
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(uriText);
    if (!note)
        return false;
    PasswordManager* passwordManager = m_context->passwordManager;
    // The file's own bytes are encrypted, so that no byte the code page cannot decode
    // is changed on the way; only the first line is converted, to name the new file.
    SecureAString bytes = note->GetMemoBodyA(passwordManager);
    SecureWString text;
    if (bytes.IsNull() || !ToWideFirstLine(bytes.View(), text))
        return false;
    std::u16string_view prefix = FolderPrefix(note->GetMemoPath());

    std::u16string relative, fullPath, headline;
    if (m_context->options.useSafeFileName) {
        if (!GetHeadlineFromText(text.View(), headline))
            return false;
        // Written already by a run that stopped before the old note went (or by another
        // run at the same time): a random name says nothing, so the text decides.
        const char* password = ObtainPassword(passwordManager, true);
        std::u16string finished;
        if (!password)
            return false;
        if (FindFinishedRandomSuccessor(m_root, prefix, bytes.View(), password,
                passwordManager->Keys(), removals, finished)) {
            bytes.Clear();
            text.Clear();
            CryptedMemoNote encrypted;
            if (!encrypted.SetMemoPath(finished))
                return false;
            return ReplaceOldNote(std::move(note), encrypted, headline, option, removals);
        }
        std::u16string folder = m_root + u"\\" + std::u16string(prefix);
        std::u16string name;
        if (!MakeRandomFileName(folder, name))
            return false;
        relative = std::u16string(prefix) + name;
        fullPath = folder + name;
    } else {
        std::u16string base;
        bool named = m_context->options.keepTitle
            ? GetHeadlineFromPath(note->GetMemoPath(), base)
            : GetHeadlineForNewName(text.View(), note->GetMemoPath(), base);
        if (!named)
            return false;
        text.Clear();
        CryptedMemoNote encrypted;
        UniqueFileName name;
        // Written already by a run that stopped before the old note went: only that is left.
        if (UniqueFileName probe;
            GetNumberedFileName(m_root, prefix, base, kCryptedExtension, 0, probe)
            && IsFileExist(probe.fullPath)) {
            // This is reached only when the first candidate name is already on disk. When that
            // name is free there can be no finished copy under it, so the search and its password
            // request are skipped.
            const char* password = ObtainPassword(passwordManager, true);
            if (!password)
                return false;
            if (FindFinishedSuccessor(m_root, prefix, base, kCryptedExtension, bytes.View(),
                    password, &passwordManager->Keys(), removals, name)) {
                bytes.Clear();
                if (!encrypted.SetMemoPath(name.relativePath))
                    return false;
                return ReplaceOldNote(std::move(note), encrypted, name.headline, option, removals);
            }
        }
        // The search found no finished copy, so the note is written under the next free name.
        // `bytes` must stay filled until the placing is done, as the writer reads it through a
        // view.
        FreeNameRequest request { m_root, prefix, base, kCryptedExtension, {}, {},
            FlushFor(removals) };
        if (!NoteFileWriter::PlaceUnderFreeName(
                encrypted, passwordManager, bytes.View(), request, name)
            || !encrypted.SetMemoPath(name.relativePath))
            return false;
        bytes.Clear();
        return ReplaceOldNote(std::move(note), encrypted, name.headline, option, removals);
    }

    // Only the random-name branch arrives here, since the other one has returned. `relative` and
    // `fullPath` name the same file, below the root and in full.
    CryptedMemoNote encrypted;
    if (!encrypted.SetMemoPath(relative))
        return false;
    text.Clear();
    // For a random name SaveNewNote does not fill in a headline; the one passed on was taken from
    // the text above.
    std::u16string unused;
    if (!SaveNewNote(encrypted, bytes.View(), fullPath, true, unused))
        return false;
    bytes.Clear();
    return ReplaceOldNote(std::move(note), encrypted, headline, option, removals);
}

bool LocalFileRepository::DecryptNote(
    std::u16string_view uriText, URIOption& option, PendingRemovals* removals)
{
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(uriText);
    if (!note)
        return false;
    std::u16string headline;
    // Decrypt returns the note for the plain file, or null on failure, in which case the encrypted
    // note is not handed on for deletion. The flush is chosen as for encrypting: put off in a
    // folder walk, at once for a single note.
    std::unique_ptr<MemoNote> plain
        = note->Decrypt(m_context->passwordManager, headline, FlushFor(removals), removals);
    if (!plain)
        return false;
    return ReplaceOldNote(std::move(note), *plain, headline, option, removals);
}

bool LocalFileRepository::SetFolderEncryption(const NoteURI& uri, URIOption& option)
{
    const bool encrypt = option.isEncrypted;
    std::u16string path;
    if (!GetPhysicalPath(uri, path))
        return false;
    // The password is obtained once before the walk begins, so a refused prompt stops the whole
    // request before a single note has been converted.
    if (!ObtainPassword(m_context->passwordManager, encrypt)) {
        SetLastError(VELLU_ERR_NO_PASSWORD);
        return false;
    }
    EncryptionScanner scanner(*this, encrypt);
    bool walked = scanner.Run(path, uri.GetFullURI());
    // The results are copied before success is judged, so the caller also gets them after a
    // partial failure and can tell which paths were finished and what went wrong first.
    option.textKeptElsewhere += scanner.KeptElsewhereCount();
    option.finishedPaths = scanner.TakeFinished();
    option.firstNoteError = scanner.FirstNoteError();
    // One failed note is enough for false: with 10 notes and 1 failure the call reports
    // VELLU_ERR_SOME_NOTES_FAILED, and nothing here turns the other 9 back.
    if (!walked || scanner.FailureCount() > 0) {
        SetLastError(VELLU_ERR_SOME_NOTES_FAILED);
        return false;
    }
    return true;
}
