// SPDX-License-Identifier: GPL-3.0-or-later
// The per-root lists of recent notes as read back from the settings ("RecentNoteLists"):
// whatever another program or a damaged database left there must decode without
// crashing into lists within their limits, which encode back to the same lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "settings/Property.h"
#include "settings/RecentNotes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<RootRecentNotes> lists = DecodeRecentNoteLists(DecodeStringList(data, size));
    if (lists.size() > kRecentRootsMaximum)
        std::abort();
    for (size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].root.empty() || lists[i].notes.size() > RecentNotes::kMaximum)
            std::abort();
        for (size_t j = 0; j < i; ++j)
            if (lists[j].root == lists[i].root)
                std::abort();
    }
    std::vector<uint8_t> bytes = EncodeStringList(EncodeRecentNoteLists(lists));
    if (DecodeRecentNoteLists(DecodeStringList(bytes.data(), bytes.size())) != lists)
        std::abort();
    return 0;
}
