// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteFileNaming.h"

#include <cstdio>
#include <new>

#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Random.h"
#include "store/File.h"
#include "store/NoCaseCompare.h"
#include "store/NoteFileWriter.h"
#include "store/PlainMemoNote.h"

namespace {

// Written as the first byte of a caret file. LoadCaretPos reads a file with another value as
// position 0, so a new number here resets the carets saved before.
constexpr uint8_t kCaretVersion = 1;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Where a trailing "(digits)" group begins, or npos when the text has none.
size_t NumberSuffixStart(std::u16string_view text)
{
    // The group must end the text. For "x(12)" the scan starts at the ")" (index 4), steps back
    // over the digits to index 2, finds "(" before it and returns 1. No digit is required, so
    // "x()" gives 1 as well.
    if (text.empty() || text.back() != u')')
        return std::u16string_view::npos;
    size_t i = text.size() - 1;
    while (i > 0 && IsDigit(text[i - 1]))
        --i;
    if (i == 0 || text[i - 1] != u'(')
        return std::u16string_view::npos;
    return i - 1;
}

// An empty relative path gives the root with a trailing backslash, which GetNumberedFileName needs
// for notes directly in the root folder.
std::u16string JoinPath(std::u16string_view rootFolder, std::u16string_view relativePath)
{
    std::u16string path;
    path.reserve(rootFolder.size() + 1 + relativePath.size());
    path.append(rootFolder);
    path.push_back(u'\\');
    path.append(relativePath);
    return path;
}

std::u16string DecimalText(unsigned long long n)
{
    // The largest 64-bit number has 20 digits, so the buffer has room for it and the terminator.
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%llu", n);
    return std::u16string(digits, digits + length);
}

} // namespace

int GetNoteFileKind(std::u16string_view fileName)
{
    if (fileName.size() <= 4)
        return NOTE_FILE_NONE;
    // Only the last extension counts: "memo.txt.tdt" is a caret file, though the name of its note,
    // "memo.txt", is inside it.
    std::u16string_view extension = fileName.substr(fileName.size() - 4);
    if (EqualsAsciiNoCase(extension, kPlainExtension))
        return NOTE_FILE_PLAIN;
    if (EqualsAsciiNoCase(extension, kCryptedExtension)
        || EqualsAsciiNoCase(extension, kRandomCryptedExtension))
        return NOTE_FILE_ENCRYPTED;
    if (EqualsAsciiNoCase(extension, kCaretExtension))
        return NOTE_FILE_CARET;
    return NOTE_FILE_NONE;
}

std::u16string DropInvalidFileChars(std::u16string_view source)
{
    std::u16string result;
    result.reserve(source.size());
    for (char16_t c : source) {
        // A NUL would end the name on the host and silently drop what follows it.
        if (c != u'\0' && kInvalidFileChars.find(c) == std::u16string_view::npos)
            result.push_back(c);
    }
    return result;
}

std::u16string DefaultHeadline()
{
    return std::u16string(MessageManager::Instance().GetView(kMsgDefaultHeadline));
}

bool GetHeadlineForNewName(
    std::u16string_view text, std::u16string_view relativePath, std::u16string& headline)
{
    if (!GetHeadlineFromText(text, headline))
        return false;
    // Without a path there is no file name to fall back on, so a headline with U+FFFD is then kept
    // as it is.
    if (headline.find(u'\uFFFD') == std::u16string::npos || relativePath.empty())
        return true;
    return GetHeadlineFromPath(relativePath, headline);
}

bool GetHeadlineFromText(std::u16string_view text, std::u16string& headline)
{
    try {
        // The explicit length 3 makes the NUL one of the searched characters; a view made from the
        // bare literal would stop before it. When none is found, `end` is npos and substr takes
        // the whole text.
        size_t end = text.find_first_of(std::u16string_view(u"\r\n\0", 3));
        headline = DropInvalidFileChars(text.substr(0, end));
        size_t keep = headline.find_last_not_of(u' ');
        // Spaces are trimmed after the forbidden characters are dropped, so "memo ?" ends as
        // "memo". Leading spaces stay.
        headline.resize(keep == std::u16string::npos ? 0 : keep + 1);
        if (headline.empty())
            headline = DefaultHeadline();
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool GetHeadlineFromPath(std::u16string_view relativePath, std::u16string& headline)
{
    try {
        size_t slash = relativePath.rfind(u'\\');
        std::u16string_view name
            = slash == std::u16string_view::npos ? relativePath : relativePath.substr(slash + 1);
        if (name.size() > 4)
            name.remove_suffix(4);
        size_t suffix = NumberSuffixStart(name);
        if (suffix != std::u16string_view::npos)
            name = name.substr(0, suffix);
        // Unlike GetHeadlineFromText, this puts no default in place of an empty result.
        headline.assign(name);
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

size_t HeadlineStemLength(std::u16string_view headline)
{
    size_t suffix = NumberSuffixStart(headline);
    return suffix == std::u16string_view::npos ? headline.size() : suffix;
}

std::u16string_view FitHeadlineToFileName(std::u16string_view headline)
{
    size_t bytes = 0;
    for (size_t i = 0; i < headline.size();) {
        char16_t c = headline[i];
        size_t units = 1;
        size_t width;
        // An escaped byte of a host name that was not UTF-8 (U+DC80 to U+DCFF) is one.
        if (c < 0x80 || (c >= 0xDC80 && c <= 0xDCFF))
            width = 1;
        else if (c < 0x800)
            width = 2;
        else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < headline.size() && headline[i + 1] >= 0xDC00
            && headline[i + 1] <= 0xDFFF) {
            // A full surrogate pair takes four UTF-8 bytes and is stepped over as one, so a cut
            // never separates its halves. A lone half falls to the three-byte case, except for the
            // escaped bytes above.
            width = 4;
            units = 2;
        } else
            width = 3;
        // The cut falls before the first character that would pass the limit: 66 three-byte
        // characters take 198 bytes, and a 67th would make 201, so 66 stay.
        if (bytes + width > kMaxHeadlineNameBytes)
            return headline.substr(0, i);
        bytes += width;
        i += units;
    }
    return headline;
}

bool IsSameHeadlineStem(std::u16string_view current, std::u16string_view next)
{
    // Both numbers are ignored, so "x(2)" matches "x" and "x(5)", but not "X".
    auto same = [](std::u16string_view a, std::u16string_view b) {
        size_t stem = HeadlineStemLength(a);
        return stem == HeadlineStemLength(b) && a.substr(0, stem) == b.substr(0, stem);
    };
    // A name cut to fit the host matches the whole headline it was cut from.
    return same(current, next) || same(current, FitHeadlineToFileName(next));
}

bool IsFileExist(std::u16string_view fullPath)
{
    FileHandle file = OpenFile(fullPath, GENERIC_READ, FILE_SHARE_WRITE, OPEN_EXISTING);
    if (file.IsValid())
        return true;
    // A folder, or a file the user may not read, still takes the name: writing a new note
    // there would fail, or overwrite what is already there.
    ErrorCode error = GetLastError();
    bool taken = GetFileAttributes(fullPath) != INVALID_FILE_ATTRIBUTES;
    // The attribute lookup may change the last error, so the one from the failed open is put back
    // for the caller.
    SetLastError(error);
    return taken;
}

bool GetNumberedFileName(std::u16string_view rootFolder, std::u16string_view folderPrefix,
    std::u16string_view headline, std::u16string_view extension, unsigned long long number,
    UniqueFileName& result)
{
    try {
        std::u16string base = DropInvalidFileChars(headline);
        if (base.empty())
            base = DefaultHeadline();
        // The cut comes before the number is added, so the number is never cut off. At most 200
        // bytes, 22 for "(n)" with 20 digits and 4 for an extension such as ".txt" make 226, below
        // the host's 255.
        base.resize(FitHeadlineToFileName(base).size());
        if (number > 0)
            base.append(1, u'(').append(DecimalText(number)).push_back(u')');
        result.fullPath = JoinPath(rootFolder, folderPrefix);
        result.fullPath.append(base).append(extension);
        // Skips the root and the backslash JoinPath put after it, leaving the folder prefix and
        // the name.
        result.relativePath = result.fullPath.substr(rootFolder.size() + 1);
        // Moved out last, because the full path above is still built from `base`.
        result.headline = std::move(base);
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool GetUniqueFileName(std::u16string_view rootFolder, std::u16string_view folderPrefix,
    std::u16string_view headline, std::u16string_view extension, UniqueFileName& result)
{
    // Number 0 tries the bare headline first: with "memo.txt" and "memo(1).txt" taken, the result
    // is "memo(2).txt". The loop ends only with a free name or a failure to build one.
    for (unsigned long long n = 0;; ++n) {
        if (!GetNumberedFileName(rootFolder, folderPrefix, headline, extension, n, result))
            return false;
        if (!IsFileExist(result.fullPath))
            return true;
    }
}

bool MakeRandomFileName(std::u16string_view folderFullPath, std::u16string& name)
{
    try {
        std::u16string folder(folderFullPath);
        if (folder.empty() || folder.back() != u'\\')
            folder.push_back(u'\\');
        for (;;) {
            // Four draws in order, each written as four digits with leading zeros.
            std::u16string candidate;
            for (int draw = 0; draw < 4; ++draw) {
                char digits[16];
                // The fixed width keeps the draws apart and the name at sixteen digits: 7, 42,
                // 1234 and 0 give "0007004212340000".
                int length = std::snprintf(digits, sizeof digits, "%04d", Rand() % 10000);
                candidate.append(digits, digits + length);
            }
            candidate.append(kRandomCryptedExtension);
            if (!IsFileExist(folder + candidate)) {
                // `name` is assigned only here, so a failed call leaves the caller's value as it
                // was.
                name = std::move(candidate);
                return true;
            }
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

std::u16string CaretFilePath(std::u16string_view noteFullPath)
{
    // The note's own extension stays in the name, so "memo.txt" and "memo.chi" in one folder have
    // separate caret files.
    std::u16string path(noteFullPath);
    path.append(kCaretExtension);
    return path;
}

bool SaveCaretPos(
    std::u16string_view rootFolder, std::u16string_view relativePath, int32_t position)
{
    // Unsigned, so that the shifts also work for negative positions. Position 300 (0x12C) is
    // stored as the bytes 01 2C 01 00 00, whatever the machine's byte order.
    const uint32_t value = static_cast<uint32_t>(position);
    const char bytes[5] = { char(kCaretVersion), char(uint8_t(value)), char(uint8_t(value >> 8)),
        char(uint8_t(value >> 16)), char(uint8_t(value >> 24)) };
    // Staged and renamed as a note is, never cut and rewritten in place: a kill leaves the
    // old or the new position, and a linked caret file keeps its link.
    PlainMemoNote writer;
    std::u16string path = CaretFilePath(JoinPath(rootFolder, relativePath));
    return NoteFileWriter::Place(writer, nullptr, std::string_view(bytes, sizeof bytes), path,
        NoteFileWriter::Placement::Replace, path, false);
}

bool LoadCaretPos(
    std::u16string_view rootFolder, std::u16string_view relativePath, int32_t& position)
{
    // Set before anything can fail, so each early return below, true or false, leaves 0.
    position = 0;
    File file;
    if (!file.Open(
            CaretFilePath(JoinPath(rootFolder, relativePath)), GENERIC_READ, 0, OPEN_EXISTING))
        return false;
    uint8_t version = 0;
    // `size` goes in as the number of bytes wanted and is checked afterwards as the number read,
    // which is how a short file is told from a failed read.
    uint32_t size = 1;
    if (!file.Read(&version, &size))
        return false;
    if (size != 1 || version != kCaretVersion)
        return true;
    uint8_t bytes[4] = {};
    size = sizeof bytes;
    if (!file.Read(bytes, &size))
        return false;
    if (size != sizeof bytes)
        return true;
    // Reverses SaveCaretPos: 2C 01 00 00 gives 300. Each byte is widened to unsigned first, since
    // a high byte of 0x80 or more shifted by 24 would not fit a signed int.
    position = static_cast<int32_t>(static_cast<uint32_t>(bytes[0])
        | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16
        | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool DeleteCaretFile(std::u16string_view rootFolder, std::u16string_view relativePath)
{
    return DeleteFile(CaretFilePath(JoinPath(rootFolder, relativePath)));
}

// The check for equal paths must come before the delete, which would otherwise remove the very
// caret file to be kept. It compares exactly, so a rename that changes only the case goes through
// the delete and move.
bool MoveCaretFile(std::u16string_view oldFullPath, std::u16string_view newFullPath)
{
    // The same note under the same name keeps its caret file.
    if (oldFullPath == newFullPath)
        return true;
    std::u16string oldCaret = CaretFilePath(oldFullPath);
    std::u16string newCaret = CaretFilePath(newFullPath);
    (void)DeleteFile(newCaret);
    // The new path's caret file has been deleted by now, so a note that had none does not take
    // over a position left by another.
    if (MoveFile(oldCaret, newCaret))
        return true;
    ErrorCode error = GetLastError();
    // Nothing to move counts as success; after another error the caller gets false.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return true;
    return false;
}
