// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/TreeAddress.h"

#include "store/NoteURI.h"
#include "store/URIIterator.h"

// Splits a note URI into a top-level item and the labels below it; an unknown repository or a
// failed iterator leaves the segments empty, and lastIsNote keeps the answer for the final
// segment.
TreeAddress AddressOf(const NoteURI& uri)
{
    TreeAddress address;
    std::u16string repository;
    if (!uri.GetRepositoryName(repository))
        return address;
    if (repository == u"default")
        address.top = TreeAddress::Top::Notes;
    else if (repository == u"@vfolder")
        address.top = TreeAddress::Top::VirtualFolders;
    else
        return address;
    URIIterator it(uri);
    if (!it.Init())
        return address;
    for (it.First(); !it.AtEnd(); it.Next()) {
        address.segments.emplace_back(it.Get());
        address.lastIsNote = it.IsLeaf();
    }
    return address;
}
