// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The in/out record of the repository's Delete, Copy, Move, Rename, GetOption and
// SetOption. Callers set `flags` (and `isEncrypted` for SetOption); operations fill the
// requested fields and, where they give the item a new name, newURI and newHeadline.
// The record owns both.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Trash.h"

class NoteURI;

struct URIOption
{
    static constexpr uint32_t kEncryption = 1; // isEncrypted
    static constexpr uint32_t kSafeFileName = 2; // isSafeFileName
    static constexpr uint32_t kValidity = 4; // isValid, isFolder
    // Delete: to the desktop trash instead of for good; `trashed` says where it went.
    static constexpr uint32_t kToTrash = 8;

    explicit URIOption(uint32_t requestedFlags = 0);
    ~URIOption();
    URIOption(const URIOption&) = delete;
    URIOption& operator=(const URIOption&) = delete;

    uint32_t flags = 0;
    bool isEncrypted = false;
    bool isSafeFileName = false;
    bool isValid = false;
    bool isFolder = false;
    // Delete and SetOption: notes whose name went while their plain text stays under
    // another name (a hard link) that was not overwritten.
    unsigned textKeptElsewhere = 0;
    // SetOption of a folder: the full paths of the notes written whose old note is gone
    // (the finished ones), and the error of the first note that failed. SetOption of a
    // note whose old file could not go (VELLU_ERR_OLD_FILE_NOT_DELETED): why.
    std::vector<std::u16string> finishedPaths;
    uint32_t firstNoteError = 0;
    std::optional<std::u16string> newHeadline;
    std::unique_ptr<NoteURI> newURI;
    // A folder's Delete refused for files that are not notes: the first of them, as
    // paths below the folder with backslashes (a folder's with a trailing one), at most
    // one more than kNamedOtherFiles, so that a caller can tell there are more.
    static constexpr size_t kNamedOtherFiles = 5;
    std::vector<std::u16string> otherFiles;
    TrashEntry trashed;
};
