// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The store's own transient files and what is done with the ones a killed process
// left behind. Staging files are made private (owner-only) and held under a lock for
// as long as they are in use, so a listing in another process can tell a leftover from
// a write in progress. Leftovers may hold a note's plain text, so they are wiped before
// they go.
//
// Ours are: "<note name>.tmp" and "<note name>.<n>.tmp" (staged writes of a note or its
// caret file, "<note name>.tdt.tmp"), ".vellu-copy-*"
// (the platform's staged copies) and ".vellu-wipe-<note name>" (a file being wiped).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

// True for the names above.
[[nodiscard]] bool IsStagingFileName(std::u16string_view name);

// A sync tool's temporary file (a download in progress): ".syncthing.*.tmp",
// "~syncthing~*.tmp", ownCloud's and Nextcloud's ".*.~*", Resilio's "*.!sync". Never a
// note; removed with its folder. (Their conflict copies end in ".txt" and are notes.)
[[nodiscard]] bool IsSyncToolTempName(std::u16string_view name);

// The hidden name a file is moved to before it is wiped: folder + ".vellu-wipe-" + name,
// with ".<n>" added when that is taken.
[[nodiscard]] std::u16string WipeAsidePath(std::u16string_view fullPath);

// Overwrites the first `size` bytes of an open file with zeros, in blocks of at most
// 64 KB, then flushes once.
[[nodiscard]] bool WipeOpenFile(const FileHandle& file, uint64_t size);

// Wipes and deletes one leftover staging file unless a live writer holds it (then
// false with ERROR_LOCK_VIOLATION).
[[nodiscard]] bool RemoveStagingLeftover(std::u16string_view fullPath);

// Removes the leftovers among the entries of one folder (path with or without a
// trailing backslash); returns how many went. Files in use are left alone.
unsigned CleanStagingLeftovers(std::u16string_view folderPath);
// The same in `folderPath` and, with `below`, in every folder a walk of it enters (not
// hidden folders, not links to folders); a folder is read once more only when it holds a
// leftover. Returns how many went.
unsigned CleanStagingLeftoversIn(std::u16string_view folderPath, bool below);
