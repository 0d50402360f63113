// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How note files are named: the kind of a file by its extension, headlines from a note's
// text and from its file name, free numbered names, random names for protected notes, and
// the caret file kept beside a note.
//
// Relative paths are below the root folder, with backslashes and no leading backslash; a
// folder prefix is a folder's relative path followed by a backslash, or empty for the root
// folder. Full paths are device paths (platform/DevicePath.h). Operations that fail return
// false and leave the last error: ERROR_NOT_ENOUGH_MEMORY, or the platform's file error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What GetNoteFileKind tells about a file name.
inline constexpr int NOTE_FILE_NONE = 0; // not a note: never listed or opened
inline constexpr int NOTE_FILE_PLAIN = 1; // ".txt"
inline constexpr int NOTE_FILE_ENCRYPTED = 2; // ".chi" or ".chs"
inline constexpr int NOTE_FILE_CARET = 3; // ".tdt"

inline constexpr std::u16string_view kPlainExtension = u".txt";
inline constexpr std::u16string_view kCryptedExtension = u".chi";
inline constexpr std::u16string_view kRandomCryptedExtension = u".chs";
inline constexpr std::u16string_view kCaretExtension = u".tdt";
inline constexpr std::u16string_view kBackupExtension = u".tmp";

// The characters that never reach a file name made from a headline or a typed name.
inline constexpr std::u16string_view kInvalidFileChars = u"\\/:,;*?<>\"\t";

// The kind by the last four characters, ignoring case; a name of four characters or
// fewer (".txt" itself) is of no kind.
[[nodiscard]] int GetNoteFileKind(std::u16string_view fileName);

// The source without the forbidden characters (dropped, not replaced). A NUL, which no
// host file name can hold, is dropped too.
[[nodiscard]] std::u16string DropInvalidFileChars(std::u16string_view source);

// The headline that stands in for an empty one: message 14 ("memo").
[[nodiscard]] std::u16string DefaultHeadline();

// The first line of `text` (up to CR, LF, NUL or the end), without the forbidden
// characters and without trailing spaces; the default headline when nothing is left.
[[nodiscard]] bool GetHeadlineFromText(std::u16string_view text, std::u16string& headline);

// The headline a new file name is built from: the text's first line, or the note's own
// file name's headline when that line holds U+FFFD (bytes the code page could not
// decode), so that a name is never rewritten to a replacement character.
[[nodiscard]] bool GetHeadlineForNewName(
    std::u16string_view text, std::u16string_view relativePath, std::u16string& headline);

// The headline a note's file name spells: the last part of the relative path, without its
// last four characters (when longer than four) and without a trailing "(digits)" group.
// "folder\x(3).chi" gives "x"; "(3).txt" gives the empty text.
[[nodiscard]] bool GetHeadlineFromPath(std::u16string_view relativePath, std::u16string& headline);

// The number of leading characters left when a trailing "(digits)" group is taken away.
[[nodiscard]] size_t HeadlineStemLength(std::u16string_view headline);

// The longest headline, in host file-name bytes (UTF-8), that a name is built from. The
// host refuses names over 255 bytes; the rest leaves room for "(n)" and the extension.
inline constexpr size_t kMaxHeadlineNameBytes = 200;

// The headline cut to kMaxHeadlineNameBytes (never inside a character), as the file name
// built from it spells it. Short headlines come back unchanged.
[[nodiscard]] std::u16string_view FitHeadlineToFileName(std::u16string_view headline);

// True when the current headline (the file name's) and the next one (from the new text,
// as a file name would hold it) have stems of the same length and equal, compared
// case-sensitively: a note whose headline changed only in its number keeps its file.
[[nodiscard]] bool IsSameHeadlineStem(std::u16string_view current, std::u16string_view next);

// A free name: root + "\" + folder prefix + headline + extension, or with "(n)" before the
// extension for the first n = 1, 2, ... that is free. The headline first loses its
// forbidden characters (the default headline when nothing is left) and is cut to fit a
// file name (FitHeadlineToFileName). `headline` receives the headline with the number
// that was added.
struct UniqueFileName
{
    std::u16string fullPath;
    std::u16string relativePath;
    std::u16string headline;
};
[[nodiscard]] bool GetUniqueFileName(std::u16string_view rootFolder,
    std::u16string_view folderPrefix, std::u16string_view headline, std::u16string_view extension,
    UniqueFileName& result);

// The name GetUniqueFileName builds for one number (0: none), whether taken or not.
[[nodiscard]] bool GetNumberedFileName(std::u16string_view rootFolder,
    std::u16string_view folderPrefix, std::u16string_view headline, std::u16string_view extension,
    unsigned long long number, UniqueFileName& result);

// A name of sixteen decimal digits (four draws of Rand() % 10000) and ".chs" that does not
// exist in the folder (a full path, with or without a trailing backslash).
[[nodiscard]] bool MakeRandomFileName(std::u16string_view folderFullPath, std::u16string& name);

// True when the name is taken: the file can be opened for reading, or anything else (a
// folder, a file the user may not read) already has that name.
[[nodiscard]] bool IsFileExist(std::u16string_view fullPath);

// ---- the caret file: the note's full path + ".tdt", five bytes: version 1, then the
// caret's character offset as a 32-bit little-endian signed number ----

// Writes both fields as the whole caret file, staged and put in place as a note save is
// (NoteFileWriter::Place), so the file holds its old or its new position at every moment.
[[nodiscard]] bool SaveCaretPos(
    std::u16string_view rootFolder, std::u16string_view relativePath, int32_t position);
// False when the caret file cannot be opened or read (`position` is then 0). A file that
// is too short or whose version is not 1 gives true with position 0.
[[nodiscard]] bool LoadCaretPos(
    std::u16string_view rootFolder, std::u16string_view relativePath, int32_t& position);
// Deletes the caret file; callers ignore the result.
bool DeleteCaretFile(std::u16string_view rootFolder, std::u16string_view relativePath);
// For a note moved from `oldFullPath` to `newFullPath`: drops any caret file of the new
// path, then moves the old one along. True also when the note had no caret file.
bool MoveCaretFile(std::u16string_view oldFullPath, std::u16string_view newFullPath);
// The caret file's full path for a note's full path.
[[nodiscard]] std::u16string CaretFilePath(std::u16string_view noteFullPath);
