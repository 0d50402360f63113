// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tree lists for one folder of the note store, and what a re-read of a shown
// folder changes, without any widget: the tree items are made from a listing, and
// following the disk keeps every shown child that is still listed as it is.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/DirList.h"

// One folder as the tree shows it: folders first, then notes, each by name ignoring
// case; a folder's label is its name, a note's its headline. Held as the store lists it
// (one pool of text), so a folder of a million notes is not copied again.
class TreeListing
{
public:
    // Reads the folder `below` the root folder `root` (its path below the root, each name
    // followed by "\"), whose URI is `folderUri` ("vellu://default/a/"). A missing folder
    // lists nothing. False with the last error when the folder cannot be read (never
    // ERROR_SUCCESS: the tree says why).
    [[nodiscard]] bool Read(
        std::u16string_view root, std::u16string_view below, std::u16string_view folderUri);

    [[nodiscard]] size_t Count() const { return m_list.GetCount(); }
    [[nodiscard]] bool IsFolder(size_t i) const { return m_list.IsFolder(i); }
    [[nodiscard]] std::u16string_view Label(size_t i) const { return m_list.GetHeadline(i); }
    // A note's URI; a folder is known by its label.
    [[nodiscard]] std::u16string_view Uri(size_t i) const
    {
        return IsFolder(i) ? std::u16string_view() : m_list.GetURI(i);
    }

private:
    DirList m_list;
};

// A child the tree shows.
struct TreeEntry
{
    bool folder = false;
    std::u16string label;
    std::u16string uri; // a note's
};

// What changed between the children a folder shows and a fresh listing of it: the shown
// children that are gone (a folder by its label, a note by its URI, so that two notes
// sharing a headline stay apart), and the listed entries that are new, each as an index.
struct TreeChanges
{
    std::vector<size_t> gone; // into the shown children, last first
    std::vector<size_t> added; // into the listing, in its order
};
[[nodiscard]] TreeChanges CompareWithListing(
    const std::vector<TreeEntry>& shown, const TreeListing& listed);
