// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree search: from the selected item, every note below the root folder in the
// order of the sorted folder listings (subfolders first, then notes, each group by
// name without case), forwards or backwards, until one matches. It does not wrap.
// Only the folders on the way are listed, each once; one note's text is in memory at
// a time.
#include "search/TreeSearchContext.h"

// One level of the walk: lists the folder whose path (with its trailing backslash) is in
// the path buffer up to `position`, finds `rest` (the start path's remaining parts) in
// it and goes on from there, or from its first (last) entry when `rest` is empty.
[[nodiscard]] TreeSearchResult TreeSearchWalk(
    TreeSearchContext& context, std::u16string_view rest, size_t position);

// Runs the walk on the calling thread: fills the path buffer from the start path,
// walks, and stores the result (and, for Failed, the last error as the error code) in
// the context. Failed when the start path is not below the root folder, a part of it
// is missing from its folder (ERROR_PATH_NOT_FOUND / ERROR_FILE_NOT_FOUND), a folder
// cannot be listed, the pattern fails, memory runs out or the password prompt is
// cancelled. A note that cannot be read otherwise (a damaged encrypted note) is counted
// in notesUnreadable and passed over.
TreeSearchResult RunTreeSearch(TreeSearchContext& context);

// Starts RunTreeSearch on a worker thread (context.onFinished runs on it at the end).
// False when no thread could be started (ERROR_NOT_ENOUGH_MEMORY); the context's
// result is then Failed.
[[nodiscard]] bool StartTreeSearch(TreeSearchContext& context);
// Asks the worker to stop before its next entry.
void CancelTreeSearch(TreeSearchContext& context);
// Waits, without a time limit, until the worker has ended. Harmless without a worker.
void WaitForTreeSearch(TreeSearchContext& context);
