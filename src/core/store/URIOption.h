#pragma once
// The in/out record of the repository's Delete, Copy, Move, Rename, GetOption and
// SetOption. Callers set `flags` (and `isEncrypted` for SetOption); operations fill the
// requested fields and, where they give the item a new name, newURI and newHeadline.
// The record owns both.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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
    std::optional<std::u16string> newHeadline;
    std::unique_ptr<NoteURI> newURI;
    TrashEntry trashed;
};
