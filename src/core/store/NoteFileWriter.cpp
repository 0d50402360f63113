// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFileWriter.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/FileState.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/File.h"
#include "store/MemoNote.h"
#include "store/NoteFileNaming.h"
#include "store/StagingFiles.h"
#include "store/StorePath.h"

namespace {

StoreFaultHook& FaultHook()
{
    static StoreFaultHook hook;
    return hook;
}

// Deletes `path` without disturbing the last error of the failure being reported.
void DeleteQuietly(std::u16string_view path)
{
    ErrorCode saved = GetLastError();
    (void)DeleteFile(path);
    SetLastError(saved);
}

// Whether `path` exists, leaving the last error of the failure being reported.
bool Exists(std::u16string_view path)
{
    ErrorCode saved = GetLastError();
    bool exists = GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
    SetLastError(saved);
    return exists;
}

} // namespace

StoreFaultHook SetStoreFaultHook(StoreFaultHook hook)
{
    return std::exchange(FaultHook(), std::move(hook));
}

bool NoteFileWriter::PassFaultPoint(StoreStep step)
{
    const StoreFaultHook& hook = FaultHook();
    return !hook || hook(step);
}

std::u16string NoteFileWriter::StagingPath(std::u16string_view target, unsigned n)
{
    std::u16string path(target);
    if (n > 0) {
        path += u'.';
        std::string digits = std::to_string(n);
        path.append(digits.begin(), digits.end());
    }
    path += u".tmp";
    return path;
}

bool NoteFileWriter::FlushParentFolder(std::u16string_view fullPath)
{
    size_t slash = fullPath.find_last_of(u'\\');
    if (slash == std::u16string_view::npos)
        return true;
    return PassFaultPoint(StoreStep::FlushFolder) && FlushDirectory(fullPath.substr(0, slash + 1));
}

bool NoteFileWriter::WriteWhole(std::u16string_view fullPath, std::string_view bytes)
{
    File file;
    if (!file.Open(fullPath, GENERIC_WRITE, 0, OPEN_ALWAYS))
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        uint32_t chunk = uint32_t(std::min<size_t>(bytes.size() - done, kChunkBytes));
        if (!PassFaultPoint(StoreStep::Write) || !file.Write(bytes.data() + done, chunk))
            return false;
        done += chunk;
        // The disk works while the rest is copied, so the flush below waits for less.
        if (done < bytes.size())
            StartWriteBack(file.Handle());
    }
    if (!PassFaultPoint(StoreStep::Truncate) || !file.SetEOF())
        return false;
    if (!PassFaultPoint(StoreStep::Flush) || !file.Flush())
        return false;
    file.Close();
    return true;
}

bool NoteFileWriter::PlaceUnderFreeName(MemoNote& writer, PasswordManager* passwordManager,
    std::string_view bytes, const FreeNameRequest& request, UniqueFileName& name)
{
    bool preferred = !request.preferred.empty();
    // Each lost race means one more name taken by someone else; a folder that fills
    // faster than this can claim is no place to keep trying.
    for (unsigned attempt = 0; attempt < kMaxNameClaims; ++attempt) {
        if (preferred) {
            try {
                name.fullPath.assign(request.preferred);
                name.relativePath = name.fullPath.substr(
                    std::min(request.rootFolder.size() + 1, name.fullPath.size()));
                std::u16string_view last = LastPart(request.preferred);
                name.headline.assign(
                    last.substr(0, last.size() - std::min<size_t>(last.size(), 4)));
            } catch (const std::bad_alloc&) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return false;
            }
        } else if (!GetUniqueFileName(request.rootFolder, request.folderPrefix, request.headline,
                       request.extension, name)) {
            return false;
        }
        if (Place(writer, passwordManager, bytes, name.fullPath, Placement::CreateNew,
                request.seedFrom, false, request.folderFlush))
            return true;
        ErrorCode error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return false;
        preferred = false;
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
}

bool NoteFileWriter::Place(MemoNote& writer, PasswordManager* passwordManager,
    std::string_view bytes, std::u16string_view target, Placement placement,
    std::u16string_view seedFrom, bool seedRequired, FolderFlush folderFlush)
{
    uint32_t attributes = GetFileAttributes(target);
    // A note that is a symbolic link stays one: the file it leads to is replaced, staged
    // beside that file (a rename over the link would turn it into a plain file).
    std::u16string linkTarget;
    if (placement == Placement::Replace && attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (!ResolveLinks(target, &linkTarget))
            return false;
        target = linkTarget;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (placement == Placement::CreateNew) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }

    // The first free staging name; earlier ones are leftovers of an interrupted write
    // or belong to a write in progress elsewhere. The staging file is created private,
    // as it may hold plain text, and stays locked while it is ours.
    unsigned index = 0;
    std::u16string staging;
    FileHandle held;
    for (;; ++index) {
        staging = StagingPath(target, index);
        held = CreatePrivateFile(staging);
        if (!held.IsValid()) {
            if (GetLastError() != ERROR_FILE_EXISTS)
                return false;
            continue;
        }
        // Between the create and the lock another writer's cleaning may take the new
        // file for a leftover: then it is not ours any more, and the next name is used.
        if (TryLockFile(held) && IsFileAtPath(held, staging))
            break;
        held.Close();
    }

    // The new file gets the permissions of the one it replaces (a fresh file the
    // ordinary ones); they are applied only once the content is in place.
    uint32_t mode = DefaultFileMode();
    if (!seedFrom.empty()) {
        uint32_t seedMode = 0;
        if (PassFaultPoint(StoreStep::Seed) && GetFileMode(seedFrom, &seedMode)) {
            mode = seedMode | 0200;
        } else {
            ErrorCode error = GetLastError();
            if (seedRequired && error != ERROR_FILE_NOT_FOUND) {
                DeleteQuietly(staging);
                SetLastError(error);
                return false;
            }
        }
    }

    // Every SaveData flushes what it wrote: the content is durable before it is placed.
    if (!writer.SaveData(passwordManager, bytes, staging)) {
        DeleteQuietly(staging);
        return false;
    }

    if (!PassFaultPoint(StoreStep::Place)) {
        DeleteQuietly(staging);
        return false;
    }
    if (placement == Placement::Replace) {
        // A failure after the rename itself (the folder flush) leaves the new content
        // in place, which is still one of the two allowed states.
        if (!ReplaceFile(staging, target)) {
            if (Exists(staging))
                DeleteQuietly(staging);
            return false;
        }
    } else {
        if (!MoveFile(staging, target, FolderFlush::Later)) {
            DeleteQuietly(staging);
            return false;
        }
        if (folderFlush == FolderFlush::Now && !FlushParentFolder(target)) {
            // The caller will keep the old file: do not leave a second copy behind. When
            // the new file cannot be taken back either, it is stored, and that is the truth.
            ErrorCode error = GetLastError();
            if (DeleteFile(target) || !Exists(target)) {
                SetLastError(error);
                return false;
            }
        }
    }

    if (IsFileAtPath(held, target))
        (void)SetFileMode(held, mode);

    // The target now holds the new content: leftovers of earlier interrupted writes
    // have done their job (one still held by a live writer stays).
    if (index > 0 && PassFaultPoint(StoreStep::Cleanup)) {
        for (unsigned n = 0; n < index; ++n)
            (void)RemoveStagingLeftover(StagingPath(target, n));
        (void)FlushParentFolder(target);
    }
    return true;
}
