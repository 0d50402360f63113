// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/MemoNote.h"

#include <new>

#include "platform/FileState.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/CryptedMemoNote.h"
#include "store/File.h"
#include "store/NoteFileNaming.h"
#include "store/NoteFileState.h"
#include "store/NoteFileWriter.h"
#include "store/NoteRoot.h"
#include "store/NoteURI.h"
#include "store/PlainMemoNote.h"
#include "store/StagingFiles.h"
#include "store/StorePath.h"
#include "text/CodePageText.h"

MemoNote::~MemoNote() = default;

SecureWString MemoNote::GetMemoBody(PasswordManager* passwordManager) const
{
    SecureAString bytes = GetMemoBodyA(passwordManager);
    if (bytes.IsNull())
        return {};
    SecureWString text;
    if (!ToWideString(bytes.View(), text))
        return {};
    return text;
}

SecureAString MemoNote::GetMemoBodyA(PasswordManager*) const
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return {};
}

SecureAString MemoNote::ReadMemoBodyA(PasswordManager*, NoteFileState& state) const
{
    // A plain note: its text is the file's bytes.
    SecureAString bytes;
    if (!ReadNoteFile(GetFullPath(), bytes, state))
        return {};
    return bytes;
}

bool MemoNote::SaveData(PasswordManager*, std::string_view, std::u16string_view)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
}

std::unique_ptr<MemoNote> MemoNote::Decrypt(
    PasswordManager*, std::u16string&, FolderFlush, const PendingRemovals*) const
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return nullptr;
}

bool MemoNote::DeleteMemoData(bool* textKeptElsewhere) const
{
    (void)DeleteCaretFile(NoteRootFolder(), m_path);
    return WipeAndDeleteFile(GetFullPath(), textKeptElsewhere);
}

bool MemoNote::SetMemoPath(std::u16string_view relativePath)
{
    try {
        m_path.assign(relativePath);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    m_hasPath = true;
    return true;
}

std::u16string MemoNote::GetFullPath() const
{
    std::u16string path(NoteRootFolder());
    path += u'\\';
    path += m_path;
    return path;
}

std::u16string MemoNote::GetURI() const
{
    std::u16string uri(kDefaultRepositoryURI);
    for (char16_t c : m_path)
        uri += c == u'\\' ? u'/' : c;
    return uri;
}

bool MemoNoteFromPath(std::u16string_view relativePath, std::unique_ptr<MemoNote>& note)
{
    note.reset();
    if (relativePath.size() > kMaxNotePathChars) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (HasDotSegment(relativePath)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::u16string_view name = LastPart(relativePath);
    std::unique_ptr<MemoNote> made;
    try {
        switch (GetNoteFileKind(name)) {
        case NOTE_FILE_PLAIN:
            made = std::make_unique<PlainMemoNote>();
            break;
        case NOTE_FILE_ENCRYPTED:
            made = std::make_unique<CryptedMemoNote>();
            break;
        default:
            return true;
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!made->SetMemoPath(relativePath))
        return false;
    note = std::move(made);
    return true;
}

std::unique_ptr<MemoNote> MemoNoteFromURI(std::u16string_view uri)
{
    NoteURI parsed;
    if (!parsed.Init(uri))
        return nullptr;
    std::u16string repository;
    if (!parsed.GetRepositoryName(repository) || repository != u"default" || !parsed.IsLeaf()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::u16string path;
    if (!parsed.GetFilePath(path))
        return nullptr;
    std::unique_ptr<MemoNote> note;
    if (!MemoNoteFromPath(path, note))
        return nullptr;
    if (!note)
        SetLastError(ERROR_INVALID_DATA);
    return note;
}

bool WipeAndDeleteFile(std::u16string_view fullPath, bool* textKeptElsewhere)
{
    if (textKeptElsewhere)
        *textKeptElsewhere = false;
    // A note that is a link to a file elsewhere: only the link goes. Overwriting would
    // write through it and destroy a file outside the note store.
    // A read-only target keeps its link, as a read-only note is kept.
    uint32_t attributes = GetFileAttributes(fullPath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return NoteFileWriter::PassFaultPoint(StoreStep::Remove) && DeleteFile(fullPath);

    FileHandle file = OpenFile(fullPath, GENERIC_WRITE, 0, OPEN_EXISTING);
    if (!file.IsValid()) {
        // A FIFO, device or socket is no note's text: its name alone goes.
        ErrorCode error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && !IsRegularFile(fullPath))
            return NoteFileWriter::PassFaultPoint(StoreStep::Remove) && DeleteFile(fullPath);
        SetLastError(error);
        return false;
    }
    uint32_t mode = 0;
    uint64_t links = 0;
    if (!GetOpenFileModeAndLinks(file, &mode, &links))
        return false;
    if (links > 1) {
        // Another name shares these bytes: zeroing them would destroy that file.
        file.Close();
        if (!NoteFileWriter::PassFaultPoint(StoreStep::Remove) || !DeleteFile(fullPath))
            return false;
        if (textKeptElsewhere)
            *textKeptElsewhere = true;
        return true;
    }
    // Private before it moves, so that the hidden name never shows plain text to others
    // (a sync tool copies what it can read). The file leaves the note's name before it
    // is touched, so that a kill during the wipe never leaves a damaged note in sight;
    // the hidden name is cleaned up later. The rename needs no flush of its own: the
    // kernel orders it before the zeros for any process, and the wipe's flush of the
    // file commits the rename with it (the rename changed the file's own inode; so ext4,
    // XFS and btrfs do), so the zeros are never durable under the note's name.
    if (!SetFileMode(file, 0600))
        return false;
    std::u16string aside = WipeAsidePath(fullPath);
    auto putBack = [&] {
        ErrorCode error = GetLastError();
        (void)MoveFile(aside, fullPath);
        (void)SetFileMode(file, mode);
        SetLastError(error);
        return false;
    };
    if (!MoveFile(fullPath, aside, FolderFlush::Later)) {
        ErrorCode error = GetLastError();
        (void)SetFileMode(file, mode);
        SetLastError(error);
        return false;
    }
    uint64_t size = 0;
    if (!TryLockFile(file) || !GetFileSize(file, &size))
        return putBack();
    // Past this point the content may be part zeros: it never goes back to the note's
    // name. A failed wipe stays hidden and private for the next cleaning.
    if (!WipeOpenFile(file, size))
        return false;
    // Keep the lock until the name is gone, so no cleaner takes it meanwhile.
    return NoteFileWriter::PassFaultPoint(StoreStep::Remove) && DeleteFile(aside);
}
