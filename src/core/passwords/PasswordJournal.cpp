// SPDX-License-Identifier: GPL-3.0-or-later
#include "passwords/PasswordJournal.h"

#include <array>
#include <mutex>
#include <new>

#include "platform/DevicePath.h"
#include "platform/FileState.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/WholeFile.h"
#include "store/NoteFileWriter.h"
#include "store/StorePath.h"

namespace {

// Keeps a pending password change on disk as a short text file: a header that tells which kind of
// check values follows, then the root, old and new lines in fixed order. Formatting and parsing
// mirror each other, so a change to one needs the same change in the other. PasswordChange::Run
// takes the lock first, writes the journal unless it is resuming, and removes it once the new
// check values are stored. Failures to write, read or lock are told through the last error.
constexpr std::string_view kHeader = "Vellu password change 1\n";
constexpr std::string_view kXc01Header = "Vellu password change 2\n";
// The parser starts behind the header at one fixed offset, whichever of the two matched.
static_assert(kHeader.size() == kXc01Header.size());
constexpr std::string_view kRootKey = "root=";
constexpr std::string_view kOldKey = "old=";
constexpr std::string_view kNewKey = "new=";
// The journal is a few hundred bytes; anything much larger is not one.
constexpr size_t kMaxJournalBytes = 64 * 1024;

// High nibble first, two digits a byte: 0x3f gives b >> 4 = 3 and b & 15 = 15, appended as "3f".
template <size_t N> void AppendHex(std::string& out, const std::array<uint8_t, N>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length must fit exactly, which also keeps both indexes inside `text`. "a7" gives 10 << 4 | 7
// = 167. On false, `out` may already hold some of the bytes.
template <size_t N> bool ParseHexBytes(std::string_view text, std::array<uint8_t, N>& out)
{
    if (text.size() != out.size() * 2)
        return false;
    for (size_t i = 0; i < out.size(); ++i) {
        int high = HexValue(text[2 * i]);
        int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = uint8_t(high << 4 | low);
    }
    return true;
}

// The array type picks the overload. Here the first byte must also carry the known version.
bool ParseHex(std::string_view text, FingerprintBytes& out)
{
    return ParseHexBytes(text, out) && out[0] == kFingerprintVersion;
}

bool ParseHex(std::string_view text, Xc01CheckBytes& out)
{
    // The parameters are thrown away; reading them only proves that the check value is well
    // formed. ResumeXc01 reads them again to reuse the salt.
    Xc01Params params;
    return ParseHexBytes(text, out) && ReadXc01CheckParams(out, params);
}

// The value of the line `key` at `pos`, which moves past the line end.
bool TakeLine(std::string_view bytes, size_t& pos, std::string_view key, std::string_view& value)
{
    // `pos` must not lie beyond the end, where substr throws. It stays put when the key or the
    // line end is missing.
    if (bytes.substr(pos, key.size()) != key)
        return false;
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos)
        return false;
    // For "old=ab\n" at 0 the line end is at 6, so the value is the 2 characters from 4, and `pos`
    // becomes 7.
    value = bytes.substr(pos + key.size(), end - pos - key.size());
    pos = end + 1;
    return true;
}

} // namespace

std::u16string PasswordJournalPath()
{
    return ProgramFolder() + u"PasswordChange.journal";
}

std::string FormatPasswordJournal(const PasswordJournal& journal)
{
    std::string out(journal.xc01 ? kXc01Header : kHeader);
    out += kRootKey;
    out += WideToHostName(journal.root);
    out += '\n';
    out += kOldKey;
    if (journal.xc01)
        AppendHex(out, journal.oldCheck);
    else
        AppendHex(out, journal.oldFingerprint);
    out += '\n';
    out += kNewKey;
    if (journal.xc01)
        AppendHex(out, journal.newCheck);
    else
        AppendHex(out, journal.newFingerprint);
    out += '\n';
    return out;
}

bool ParsePasswordJournal(std::string_view bytes, PasswordJournal& out)
{
    PasswordJournal journal;
    journal.xc01 = bytes.substr(0, kXc01Header.size()) == kXc01Header;
    size_t pos = kHeader.size(); // both headers have one length
    std::string_view root, oldHex, newHex;
    // The order matters: the header match comes first and guarantees that `pos` lies within the
    // bytes before a line is taken. The lines must then use up the input exactly, so a cut or
    // extended journal is refused.
    bool ok = (journal.xc01 || bytes.substr(0, kHeader.size()) == kHeader)
        && TakeLine(bytes, pos, kRootKey, root) && TakeLine(bytes, pos, kOldKey, oldHex)
        && TakeLine(bytes, pos, kNewKey, newHex) && pos == bytes.size() && !root.empty()
        && (root.front() == '\\' || root.front() == '/')
        && root.find('\0') == std::string_view::npos
        && (journal.xc01 ? ParseHex(oldHex, journal.oldCheck) && ParseHex(newHex, journal.newCheck)
                         : ParseHex(oldHex, journal.oldFingerprint)
                    && ParseHex(newHex, journal.newFingerprint));
    if (!ok) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    // The root as the settings store it may be a Linux path ("/home/ann/Notes").
    journal.root = WithoutTrailingBackslashes(
        root.front() == '/' ? FromHostPath(root) : HostNameToWide(root));
    // The caller's journal is touched only after everything has parsed.
    out = std::move(journal);
    return true;
}

bool WritePasswordJournal(const PasswordJournal& journal)
{
    std::u16string path = PasswordJournalPath();
    std::u16string staging = NoteFileWriter::StagingPath(path, 0);
    // Private from its creation: the journal says which root holds encrypted notes.
    (void)DeleteFile(staging); // a leftover of a change that was killed while writing it
    bool written = false;
    {
        // The handle lives only in this block, so the file is closed before it is renamed or
        // deleted. Flushing comes before the replacement, so that the journal's name is not given
        // to content still waiting to be written.
        FileHandle file = CreatePrivateFile(staging);
        std::string bytes = FormatPasswordJournal(journal);
        written = file.IsValid() && NoteFileWriter::PassFaultPoint(StoreStep::Write)
            && WriteFile(file, bytes.data(), uint32_t(bytes.size()))
            && NoteFileWriter::PassFaultPoint(StoreStep::Flush) && FlushFile(file);
    }
    if (!written) {
        // Deleting the staging file may set another last error; the caller needs the first one.
        ErrorCode error = GetLastError();
        (void)DeleteFile(staging);
        SetLastError(error);
        return false;
    }
    if (!NoteFileWriter::PassFaultPoint(StoreStep::Place) || !ReplaceFile(staging, path)) {
        ErrorCode error = GetLastError();
        (void)DeleteFile(staging);
        SetLastError(error);
        return false;
    }
    return true;
}

std::shared_ptr<const FileHandle> TryLockPasswordChange()
{
    // A lock taken twice in one process would refuse itself: the process shares one.
    static std::mutex mutex;
    // A weak pointer, so that the lock ends with its last holder instead of lasting as long as the
    // process.
    static std::weak_ptr<const FileHandle> held;
    std::lock_guard guard(mutex);
    if (std::shared_ptr<const FileHandle> shared = held.lock())
        return shared;
    FileHandle lock = LockFolder(ProgramFolder(), FolderLockWait::No);
    if (!lock.IsValid()) {
        // Only a lock held elsewhere gets the program's own error; other causes pass through
        // unchanged.
        if (GetLastError() == ERROR_LOCK_VIOLATION)
            SetLastError(VELLU_ERR_PASSWORD_CHANGE_RUNNING);
        return nullptr;
    }
    try {
        auto shared = std::make_shared<const FileHandle>(std::move(lock));
        held = shared;
        return shared;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

std::optional<PasswordJournal> ReadPasswordJournal()
{
    std::u16string path = PasswordJournalPath();
    uint32_t attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return std::nullopt;
    PasswordJournal journal;
    // Oversized and malformed journals end with the same error, distinct from the one for a
    // journal that does not exist.
    if (bytes.size() > kMaxJournalBytes || !ParsePasswordJournal(bytes, journal)) {
        SetLastError(ERROR_INVALID_DATA);
        return std::nullopt;
    }
    return journal;
}

bool RemovePasswordJournal()
{
    std::u16string path = PasswordJournalPath();
    // No journal counts as removed, so calling this again succeeds.
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return true;
    if (!NoteFileWriter::PassFaultPoint(StoreStep::Remove) || !DeleteFile(path))
        return false;
    (void)NoteFileWriter::FlushParentFolder(path);
    return true;
}
