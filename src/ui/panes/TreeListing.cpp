// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/TreeListing.h"

#include <set>

#include "platform/LastError.h"

// Reads one folder into a sorted listing and works out how a shown list of children differs from a
// fresh one. Folders are matched by label and notes by URI, each kind in its own sets, so a folder
// and a note never stand in for each other.
bool TreeListing::Read(
    std::u16string_view root, std::u16string_view below, std::u16string_view folderUri)
{
    if (!m_list.Init(DirList::kWithURI | DirList::kWithHeadline, folderUri))
        return false;
    std::u16string pattern(root);
    pattern += u'\\';
    pattern += below;
    pattern += u"*.*";
    if (m_list.Scan(pattern))
        return true;
    // A failed scan may leave no code behind; the caller needs one to show.
    if (GetLastError() == ERROR_SUCCESS)
        SetLastError(ERROR_GEN_FAILURE);
    return false;
}

TreeChanges CompareWithListing(const std::vector<TreeEntry>& shown, const TreeListing& listed)
{
    // The sets hold views, not copies: `listed` and `shown` must stay unchanged until the
    // comparison ends.
    std::set<std::u16string_view> listedFolders;
    std::set<std::u16string_view> listedNotes;
    for (size_t i = 0; i < listed.Count(); ++i) {
        if (listed.IsFolder(i))
            listedFolders.insert(listed.Label(i));
        else
            listedNotes.insert(listed.Uri(i));
    }
    std::set<std::u16string_view> shownFolders;
    std::set<std::u16string_view> shownNotes;
    TreeChanges changes;
    // Backwards, so that removing children in the order of `gone` leaves the remaining indices
    // valid.
    for (size_t i = shown.size(); i-- > 0;) {
        const TreeEntry& entry = shown[i];
        bool present = entry.folder ? listedFolders.count(entry.label) > 0
                                    : listedNotes.count(entry.uri) > 0;
        (entry.folder ? shownFolders : shownNotes).insert(entry.folder ? entry.label : entry.uri);
        if (!present)
            changes.gone.push_back(i);
    }
    for (size_t i = 0; i < listed.Count(); ++i) {
        bool known = listed.IsFolder(i) ? shownFolders.count(listed.Label(i)) > 0
                                        : shownNotes.count(listed.Uri(i)) > 0;
        if (!known)
            changes.added.push_back(i);
    }
    return changes;
}
