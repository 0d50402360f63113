// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFileState.h"

#include <climits>
#include <new>

#include "platform/LastError.h"
#include "platform/SecureString.h"
#include "store/File.h"
#include "store/NoteFileNaming.h"
#include "store/StorePath.h"

namespace {

// Takes a snapshot of a note file, its identity plus an FNV-1a hash of its bytes, and later
// decides whether the file on disk still matches it. The two later checks compare identities
// first, which needs no reading, and hash the content only when that does not settle the matter.
// Snapshots from ReadNoteFile and CaptureNoteFileState can be compared because both hashes start
// from the same value and run through the same byte step.
constexpr uint64_t kHashStart = 14695981039346656037ull;

// FNV-1a, continued over `bytes`.
void HashBytes(uint64_t& hash, const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
        // would flip the upper bits of the hash too.
        hash ^= uint8_t(bytes[i]);
        hash *= 1099511628211ull;
    }
}

// FNV-1a over the file's bytes, read in blocks into a buffer that is wiped after use
// (a note's plain text passes through it).
bool HashFile(File& file, uint64_t& hash)
{
    hash = kHashStart;
    SecureAString block;
    block.Resize(64 * 1024);
    for (;;) {
        // Read takes the capacity in count and gives back the bytes read, so count must be set
        // again each round; otherwise one short read would shrink all later ones.
        uint32_t count = uint32_t(block.Length());
        if (!file.Read(block.Data(), &count))
            return false;
        // An empty file ends here at once and keeps kHashStart as its hash, the same value
        // ReadNoteFile gives for no bytes.
        if (count == 0)
            return true;
        HashBytes(hash, block.Data(), count);
    }
}

std::u16string FullPath(std::u16string_view rootFolder, std::u16string_view relativePath)
{
    std::u16string path(WithoutTrailingBackslashes(rootFolder));
    path += u'\\';
    path += relativePath;
    return path;
}

} // namespace

bool ReadNoteFile(std::u16string_view fullPath, SecureAString& bytes, NoteFileState& state)
{
    // Cleared first, so that every early return leaves exists false even when the caller passed in
    // an older state.
    state = NoteFileState {};
    File file;
    if (!file.Open(fullPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING))
        return false;
    FileIdentity identity;
    if (!GetFileIdentity(file.Handle(), &identity))
        return false;
    // Checked before the size is narrowed; it also keeps size - done within the uint32_t used for
    // each read.
    if (file.Size() >= uint64_t(INT_MAX)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    size_t size = size_t(file.Size());
    try {
        bytes.Resize(size);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    size_t done = 0;
    while (done < size) {
        uint32_t count = uint32_t(size - done);
        if (!file.Read(bytes.Data() + done, &count))
            return false;
        if (count == 0)
            break; // the file shrank since it was opened
        done += count;
    }
    // After a shrink the buffer is cut to what was really read, so text and hash cover the same
    // bytes.
    bytes.Resize(done);
    state.exists = true;
    state.identity = identity;
    state.hash = kHashStart;
    HashBytes(state.hash, bytes.Data(), done);
    return true;
}

bool CaptureNoteFileState(std::u16string_view fullPath, NoteFileState& state)
{
    state = NoteFileState {};
    File file;
    if (!file.Open(fullPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)) {
        // A missing file is a valid answer: the call succeeds with exists false. Other open errors
        // return false.
        ErrorCode error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (!GetFileIdentity(file.Handle(), &state.identity) || !HashFile(file, state.hash))
        return false;
    state.exists = true;
    return true;
}

DiskCheck CheckNoteFile(
    std::u16string_view rootFolder, std::u16string_view relativePath, const NoteFileState& loaded)
{
    DiskCheck check;
    std::u16string fullPath = FullPath(rootFolder, relativePath);
    FileIdentity identity;
    // Equal identities settle it without opening the content, and the loaded hash is carried over
    // as the current one.
    if (loaded.exists && GetFileIdentity(fullPath, &identity) && identity == loaded.identity) {
        check.now = loaded;
        return check;
    }
    if (!CaptureNoteFileState(fullPath, check.now)) {
        check.change = DiskChange::Changed;
        return check;
    }
    if (check.now.exists) {
        // When only the identity differs, change stays None, but check.now carries the new
        // identity. A file that appeared where none was loaded counts as Changed.
        if (!loaded.exists || check.now.hash != loaded.hash
            || check.now.identity.size != loaded.identity.size)
            check.change = DiskChange::Changed;
        return check;
    }
    if (!loaded.exists)
        return check;
    check.change = DiskChange::Vanished;
    // Encrypting or decrypting a note elsewhere puts its twin beside it (a random
    // ".chs" name cannot be told from any other note).
    int kind = GetNoteFileKind(LastPart(relativePath));
    if (kind != NOTE_FILE_PLAIN && kind != NOTE_FILE_ENCRYPTED)
        return check;
    // Cuts the four-character extension, so a 12-character path keeps its first 8 before the other
    // extension is added.
    std::u16string twin(relativePath.substr(0, relativePath.size() - 4));
    twin += kind == NOTE_FILE_PLAIN ? kCryptedExtension : kPlainExtension;
    if (GetFileAttributes(FullPath(rootFolder, twin)) != INVALID_FILE_ATTRIBUTES) {
        check.change = DiskChange::Replaced;
        check.twinPath = std::move(twin);
    }
    return check;
}

bool IsFileAsRead(std::u16string_view path, const NoteFileState& expected)
{
    // Both lookups below can overwrite the last error, so it is put back whatever the result.
    ErrorCode saved = GetLastError();
    FileIdentity identity;
    bool same
        = expected.exists && GetFileIdentity(path, &identity) && identity == expected.identity;
    if (!same) {
        NoteFileState now;
        same = expected.exists && CaptureNoteFileState(path, now) && now.exists
            && now.hash == expected.hash && now.identity.size == expected.identity.size;
    }
    SetLastError(saved);
    return same;
}
