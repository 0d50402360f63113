// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one tree search shares between the window thread and its worker. It lives in
// the command's stack frame; the window thread writes `cancel` and, after the worker
// has ended, reads the result, the error code and the path buffer. Nothing else is
// touched by both threads while the worker runs, so no lock is needed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/LastError.h"
#include "platform/Ports.h"

class SearchEngine;

// The numbers are part of the interface (they pick the message shown).
enum class TreeSearchResult : int32_t { Found = 0, NotFound = 1, Failed = 2, Cancelled = 3 };

struct TreeSearchContext
{
    TreeSearchContext() = default;
    TreeSearchContext(const TreeSearchContext&) = delete;
    TreeSearchContext& operator=(const TreeSearchContext&) = delete;

    OwnerWindow dialog = nullptr; // the progress dialog, set when it starts
    std::thread worker; // joined (and left empty) by WaitForTreeSearch
    std::atomic<bool> cancel { false };
    SearchEngine* engine = nullptr; // borrowed
    bool forward = true;
    bool skipFirst = false; // the first note reached is passed over untested
    std::u16string startPath; // full path of the selected item (a folder's may end in "\")
    std::u16string pathBuffer; // full path of the entry being visited / where it stopped
    size_t rootLength = 0; // characters of the root folder path at the start of both
    TreeSearchResult result = TreeSearchResult::NotFound;
    ErrorCode errorCode = ERROR_SUCCESS; // the worker's last error when the walk failed
    std::atomic<uint32_t> notesSearched { 0 }; // notes reached so far, for the progress dialog
    std::atomic<uint32_t> notesUnreadable { 0 }; // notes passed over as they could not be read
    // Called on the worker thread after the result is stored (the dialog posts its close).
    std::function<void()> onFinished;

    // The path of the note or entry where the walk stopped, relative to the root folder.
    [[nodiscard]] std::u16string_view StopRelativePath() const
    {
        std::u16string_view path(pathBuffer);
        return path.size() > rootLength + 1 ? path.substr(rootLength + 1) : std::u16string_view();
    }
};
