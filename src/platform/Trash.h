// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop trash that file managers share (freedesktop.org layout), through
// GIO's own implementation: the home trash for the home file system, the per-volume
// ".Trash/$UID" or ".Trash-$UID" elsewhere, so a file manager lists and restores what
// went there. The one user of GIO in the program.
//
// Failures leave the last error: ERROR_NOT_SUPPORTED when the file system has no
// usable trash, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_ALREADY_EXISTS (a
// restore whose original place is taken), else ERROR_GEN_FAILURE.
#include <string>
#include <string_view>

// Where a trashed file went: enough to put it back and to remove its info file.
struct TrashEntry
{
    std::string originalPath; // host path it had
    std::string trashedPath; // ".../files/NAME"
    std::string infoPath; // ".../info/NAME.trashinfo"
};

// Moves the file or folder `hostPath` to the trash. `entry` is filled when the trash's
// new info file is found; when it is not (`entry.trashedPath` empty) the move still
// happened, only it cannot be undone from here.
[[nodiscard]] bool MoveToTrash(const std::string& hostPath, TrashEntry& entry);

// Puts a trashed file back where it was and removes its info file. Never replaces a
// file that took its place meanwhile.
[[nodiscard]] bool RestoreFromTrash(const TrashEntry& entry);

// The original path of a ".trashinfo" file's text (percent-escapes decoded; relative
// for a per-volume trash). False when it is not one.
[[nodiscard]] bool ParseTrashInfoPath(std::string_view text, std::string& path);
