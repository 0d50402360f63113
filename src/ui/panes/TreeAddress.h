// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a URI leads in the tree, without any widget: the top-level item ("Root" for the
// notes, "Search result" for the virtual folders) and the labels to follow below it.
#include <string>
#include <vector>

class NoteURI;

struct TreeAddress
{
    enum class Top { None, Notes, VirtualFolders };
    Top top = Top::None;
    // The path segments after the repository name.
    std::vector<std::u16string> segments;
    // The last segment names a note (it did not end in "/").
    bool lastIsNote = false;
};

// None for a repository the tree does not show.
[[nodiscard]] TreeAddress AddressOf(const NoteURI& uri);
