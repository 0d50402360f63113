// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StagingFiles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/FileState.h"
#include "platform/LastError.h"
#include "store/File.h"
#include "store/NoteFileNaming.h"
#include "store/StorePath.h"

namespace {

constexpr std::u16string_view kCopyPrefix = u".vellu-copy-";
constexpr std::u16string_view kWipePrefix = u".vellu-wipe-";
constexpr uint64_t kWipeBlock = 1024 * 1024;

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsNoteName(std::u16string_view name)
{
    int kind = GetNoteFileKind(name);
    return kind == NOTE_FILE_PLAIN || kind == NOTE_FILE_ENCRYPTED;
}

} // namespace

bool IsStagingFileName(std::u16string_view name)
{
    if (StartsWith(name, kCopyPrefix) || StartsWith(name, kWipePrefix))
        return name.size() > 12;
    if (!EndsWithNoCase(name, u".tmp"))
        return false;
    std::u16string_view stem = name.substr(0, name.size() - 4);
    if (IsNoteName(stem))
        return true;
    // "<note name>.<n>.tmp"
    size_t dot = stem.find_last_of(u'.');
    if (dot == std::u16string_view::npos || dot + 1 == stem.size())
        return false;
    std::u16string_view digits = stem.substr(dot + 1);
    if (!std::all_of(
            digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return false;
    return IsNoteName(stem.substr(0, dot));
}

bool IsSyncToolTempName(std::u16string_view name)
{
    if ((StartsWith(name, u".syncthing.") || StartsWith(name, u"~syncthing~"))
        && EndsWithNoCase(name, u".tmp"))
        return true;
    if (StartsWith(name, u".") && name.find(u".~", 1) != std::u16string_view::npos)
        return true;
    return EndsWithNoCase(name, u".!sync");
}

std::u16string WipeAsidePath(std::u16string_view fullPath)
{
    std::u16string base(FolderPrefix(fullPath));
    base += kWipePrefix;
    base += LastPart(fullPath);
    std::u16string path = base;
    for (unsigned n = 1; GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; ++n) {
        std::string digits = std::to_string(n);
        path = base + u'.';
        path.append(digits.begin(), digits.end());
    }
    return path;
}

bool WipeOpenFile(const FileHandle& file, uint64_t size)
{
    if (!SetFilePointer(file, 0, FILE_BEGIN))
        return false;
    static const std::vector<char> zeros(kWipeBlock, '\0');
    uint64_t done = 0;
    while (done < size) {
        uint32_t chunk = uint32_t(std::min(size - done, kWipeBlock));
        if (!WriteFile(file, zeros.data(), chunk))
            return false;
        done += chunk;
        StartWriteBack(file);
    }
    // Without the flush the zeros could be dropped from the cache with the file, and
    // the old bytes would stay on the disk.
    return FlushFile(file);
}

bool RemoveStagingLeftover(std::u16string_view fullPath)
{
    FileHandle file = OpenFile(fullPath, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    if (!file.IsValid())
        return false;
    if (!TryLockFile(file))
        return false;
    // A writer that finished between our open and the lock has renamed the file into
    // its place: then the name no longer leads to what we hold, and it is not ours.
    if (!IsFileAtPath(file, fullPath)) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return false;
    }
    // A leftover that shares its bytes with another name (a kill between the link and
    // the unlink of a placement that had to use link) is that note: only the name goes.
    uint32_t mode = 0;
    uint64_t links = 0;
    if (!GetOpenFileModeAndLinks(file, &mode, &links))
        return false;
    uint64_t size = 0;
    if (links <= 1 && (!GetFileSize(file, &size) || !WipeOpenFile(file, size)))
        return false;
    return DeleteFile(fullPath);
}

unsigned CleanStagingLeftovers(std::u16string_view folderPath)
{
    std::u16string folder = WithoutTrailingBackslashes(folderPath) + u"\\";
    std::vector<std::u16string> leftovers;
    FindData data;
    FindHandle find = FindFirstFile(folder + u"*.*", &data, FindDetail::KindOnly);
    if (!find.IsValid())
        return 0;
    do {
        if (!(data.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            && IsStagingFileName(data.name))
            leftovers.push_back(folder + data.name);
    } while (FindNextFile(find, &data));
    find.Close();
    unsigned removed = 0;
    for (const std::u16string& path : leftovers)
        removed += RemoveStagingLeftover(path) ? 1 : 0;
    return removed;
}
