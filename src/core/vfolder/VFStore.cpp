// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFStore.h"

#include <utility>

// Gathers a run's notes in arrival order, along with the paths reported as unreadable. Accept
// stores a note before the observer sees it, so a note the observer refuses is still among the
// results.
bool VFStore::Prepare()
{
    m_results.clear();
    m_unreadable.clear();
    return true;
}

void VFStore::ReportUnreadable(std::u16string_view relativePath)
{
    m_unreadable.emplace_back(relativePath);
}

bool VFStore::Accept(std::unique_ptr<VFNote> note)
{
    m_results.push_back(std::move(note));
    return !m_observer || m_observer(*m_results.back());
}

std::unique_ptr<VFStream> VFStore::Clone(VFStore*& store) const
{
    auto copy = std::make_unique<VFStore>();
    store = copy.get();
    return copy;
}

std::vector<std::unique_ptr<VFNote>> VFStore::TakeResults()
{
    return std::exchange(m_results, {});
}
