// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The virtual folder definitions: the saved ones in vfolder.xml in the program folder,
// read again at every listing, and the unsaved ones (quick filter results, definitions
// unmarked "Save") kept in memory for the rest of the run. One per program, owned by
// the main frame; window thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vfolder/VFolderDef.h"
#include "vfolder/VFolderXmlReader.h"

class VFManager
{
public:
    VFManager() = default;
    ~VFManager() = default;
    VFManager(const VFManager&) = delete;
    VFManager& operator=(const VFManager&) = delete;

    // Name counter 0, no unsaved definitions. Always true.
    [[nodiscard]] bool Init();

    // Every saved definition (the file is read now; a missing or malformed file is not
    // reported), then a copy of every unsaved one. False when a copy cannot be made;
    // true also when the listener stopped the listing.
    [[nodiscard]] bool Enumerate(VFListener& listener);
    // A copy of one definition with its own saved flag; false when cloning fails.
    [[nodiscard]] bool EnumerateOne(const VFolderDef& definition, VFListener& listener);

    // Writes vfolder.xml with the saved definitions (in list order) and rebuilds the
    // unsaved list from the unsaved ones, taking them over (the caller's records are
    // emptied; saved ones stay with the caller). The file is written beside as ".tmp",
    // flushed and then moved over the old one in one step, so a failure leaves the old
    // file as it was (and no ".tmp"). The unsaved list is rebuilt also when writing
    // fails, so nothing held only in memory is lost.
    // A file that does not read completely is first kept beside it (`backup` gets the
    // copy's path; the file is not written when no copy can be made).
    [[nodiscard]] bool Save(
        VFolderDef* definitions, size_t count, std::optional<std::u16string>* backup = nullptr);

    // "Grep result" (message 84) followed by the counter plus one, "%s%03d"; the
    // counter grows.
    [[nodiscard]] std::optional<std::u16string> NewName();

    // A new unsaved definition: all notes below `folder` (encrypted ones only with
    // includeEncrypted) -> find filter -> results. Null with ERROR_INVALID_DATA when
    // folder or pattern is missing, or when the pattern does not compile.
    [[nodiscard]] VFolderDef* CreateGrepFolder(const char16_t* folder, const char16_t* pattern,
        bool caseSensitive, bool includeEncrypted, bool fileNameMode, bool invert);

    // Destroys every unsaved definition.
    void Clear();

    [[nodiscard]] size_t GetUnsavedCount() const { return m_unsaved.size(); }
    [[nodiscard]] const VFolderDef& GetUnsaved(size_t index) const { return *m_unsaved[index]; }

    // Whether the last Enumerate found vfolder.xml but could not read all of it, and
    // what the reader said.
    [[nodiscard]] bool LastReadIncomplete() const { return m_lastReadIncomplete; }
    [[nodiscard]] const VFolderXmlParseError& LastReadError() const { return m_lastReadError; }

    // ProgramFolder() + "vfolder.xml".
    [[nodiscard]] static std::u16string DefinitionFilePath();

private:
    uint32_t m_counter = 0;
    std::vector<std::unique_ptr<VFolderDef>> m_unsaved; // stable addresses for callers
    bool m_lastReadIncomplete = false;
    VFolderXmlParseError m_lastReadError;
};
