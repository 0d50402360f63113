// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The address of a tree item: "vellu://" + repository ("default" for the note store,
// "@vfolder" for the virtual folders) + "/" + path, where a trailing "/" names a folder
// (or a repository's root) and a last segment without one names a note by its file name.
// Copies share one text. Nothing here touches the file system.
//
// Failures return false with the last error: ERROR_INVALID_DATA for a text that is not a
// URI (or an operation on a URI that was never initialised), ERROR_NOT_ENOUGH_MEMORY.
#include <cstddef>
#include <string>
#include <string_view>

#include "text/SharedString.h"

inline constexpr std::u16string_view kURIScheme = u"vellu://";
inline constexpr std::u16string_view kDefaultRepositoryURI = u"vellu://default/";
inline constexpr std::u16string_view kVFolderRepositoryURI = u"vellu://@vfolder/";

class NoteURI
{
public:
    NoteURI() = default;
    NoteURI(const NoteURI&) = default;
    NoteURI& operator=(const NoteURI&) = default;
    NoteURI(NoteURI&&) noexcept = default;
    NoteURI& operator=(NoteURI&&) noexcept = default;
    ~NoteURI() = default;

    // Shares the other's text.
    void Assign(const NoteURI& other) { *this = other; }

    // Parses and stores the text unchanged: it must begin with "vellu://" (any case) and
    // hold at least one more "/". A failed parse leaves the URI as it was.
    [[nodiscard]] bool Init(std::u16string_view text);
    // The URI of a note or folder in the note store: "vellu://default/" + the relative
    // path (one leading backslash skipped) with every backslash turned into "/".
    [[nodiscard]] bool InitByNotePath(std::u16string_view relativePath);

    // True before the first successful Init.
    [[nodiscard]] bool IsNull() const { return m_text.IsNull(); }
    // The whole text (empty before Init).
    [[nodiscard]] std::u16string_view GetFullURI() const;
    // The characters between "vellu://" and the next "/".
    [[nodiscard]] bool GetRepositoryName(std::u16string& name) const;
    // From the "/" after the repository name (included) to the end.
    [[nodiscard]] std::u16string_view GetPath() const;
    // Ends in ".chi" or ".chs", compared exactly (lower case).
    [[nodiscard]] bool IsEncrypted() const;
    // Names a note: something follows the repository's "/" and the text ends without "/".
    [[nodiscard]] bool IsLeaf() const;
    // Names a repository's root: the "/" after the repository name ends the text.
    [[nodiscard]] bool IsRoot() const;
    // The folder holding this item; the root's parent is the root itself.
    [[nodiscard]] bool GetParent(NoteURI& parent) const;
    // The path below the repository with backslashes ("work\plan.txt", "work\", "").
    [[nodiscard]] bool GetFilePath(std::u16string& path) const;
    // The last non-empty segment without "/" ("plan.txt", "work", "" for the root).
    [[nodiscard]] bool GetBaseName(std::u16string& name) const;

    // The longest run between slashes after "vellu://" (the repository name counts).
    [[nodiscard]] size_t MaxSegmentLength() const { return m_maxSegment; }

    // Two URIs name the same item when their texts are equal ignoring case.
    [[nodiscard]] bool IsSameItem(const NoteURI& other) const;
    [[nodiscard]] bool IsSameItem(std::u16string_view other) const;

private:
    // Index of the "/" that follows the repository name (npos before Init).
    [[nodiscard]] size_t RepositorySlash() const;

    SharedString m_text;
    size_t m_maxSegment = 0;
};
