// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How note files reach the disk without ever being half-written: the new content goes
// to a staging file beside the target (named like the ".tmp" backup), is flushed, and
// is then put in the target's place with one rename; the folder is flushed after it.
// At every instant the target holds its complete old or its complete new content, also
// when the process dies or the disk fills up; a failure removes the staging file and
// leaves the target as it was.
//
// A staging file left by a crash is never overwritten before the next write of that
// target succeeded: the next write stages under another free name and removes the
// leftovers only once the target holds the new content.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

class MemoNote;
class PasswordManager;
struct UniqueFileName;

// Where PlaceUnderFreeName looks for a name, and how the placed file is made.
struct FreeNameRequest
{
    std::u16string_view rootFolder;
    std::u16string_view folderPrefix;
    std::u16string_view headline;
    std::u16string_view extension;
    std::u16string_view preferred; // a full path to try first, or empty
    std::u16string_view seedFrom; // permissions to copy, or empty
    FolderFlush folderFlush = FolderFlush::Now;
};

// The steps of a note write, for the fault hook.
enum class StoreStep { Seed, Write, Truncate, Flush, Place, FlushFolder, Cleanup, Remove };

// Test seam: consulted before every step of a note write. Returning false makes that
// step fail (the hook sets the last error it wants reported); a hook may also end the
// process there. No hook is installed in the program. Returns the previous hook.
using StoreFaultHook = std::function<bool(StoreStep step)>;
StoreFaultHook SetStoreFaultHook(StoreFaultHook hook);

class NoteFileWriter
{
public:
    // Largest single write call: longer contents are written in several calls.
    static constexpr uint32_t kChunkBytes = 1024 * 1024;
    // How many names PlaceUnderFreeName claims before it gives up.
    static constexpr unsigned kMaxNameClaims = 1000;

    enum class Placement {
        Replace, // the target may exist and is replaced (save in place)
        CreateNew, // the target must not exist (ERROR_ALREADY_EXISTS otherwise)
    };

    // The whole content of `fullPath` becomes `bytes`: opens (creating when missing,
    // no sharing), writes, cuts off a longer old content and flushes.
    [[nodiscard]] static bool WriteWhole(std::u16string_view fullPath, std::string_view bytes);

    // Writes `bytes` through the note's SaveData (so an encrypted note is encrypted; it
    // flushes what it wrote) to a private (owner-only), locked staging file and puts it
    // at `target`. The placed file then gets the permissions of `seedFrom` when given
    // (else the ordinary ones of a new file); with `seedRequired`, a seed that exists
    // but cannot be read fails the write before anything is written (a missing seed is
    // fine). A read-only target is refused (ERROR_ACCESS_DENIED).
    // A new name (CreateNew) with FolderFlush::Later is not flushed here: the caller
    // flushes the target's folder (FlushParentFolder) before it removes anything the new
    // file replaces. Replace always flushes the folder.
    [[nodiscard]] static bool Place(MemoNote& writer, PasswordManager* passwordManager,
        std::string_view bytes, std::u16string_view target, Placement placement,
        std::u16string_view seedFrom, bool seedRequired,
        FolderFlush folderFlush = FolderFlush::Now);

    // Place (CreateNew) under a free name for `headline` (GetUniqueFileName), tried
    // first at `preferred` when given. The name is claimed atomically: when another
    // writer (another process, a sync tool) takes it first, the next free number is
    // taken instead, so that neither file replaces the other. `name` gets the name used.
    [[nodiscard]] static bool PlaceUnderFreeName(MemoNote& writer, PasswordManager* passwordManager,
        std::string_view bytes, const FreeNameRequest& request, UniqueFileName& name);

    // The backup name of a target: target + ".tmp"; later candidates target + ".n.tmp".
    [[nodiscard]] static std::u16string StagingPath(std::u16string_view target, unsigned n);

    // Flushes the folder that holds `fullPath` (a FlushFolder step).
    [[nodiscard]] static bool FlushParentFolder(std::u16string_view fullPath);

    // Asks the fault hook; true when no hook is installed.
    [[nodiscard]] static bool PassFaultPoint(StoreStep step);
};
