// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DirListTask.h"

SubfolderListings::~SubfolderListings()
{
    for (auto& listing : m_listings)
        if (listing)
            m_ahead.Drop(*listing);
}

std::unique_ptr<DirListTask> SubfolderListings::Take(size_t i)
{
    if (i >= m_listings.size() || !m_listings[i])
        return nullptr;
    m_ahead.Take(*m_listings[i]);
    m_listings[i]->Complete();
    // Moving out leaves the slot null, so a second Take of this item returns null and the
    // destructor does not drop it.
    return std::move(m_listings[i]);
}
