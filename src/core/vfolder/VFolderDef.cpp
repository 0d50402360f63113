// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFolderDef.h"

#include <new>

#include "platform/LastError.h"

// Copies a definition by cloning its pipeline first and filling `copy` once that has succeeded.
// `store` is a plain pointer into the pipeline that `head` owns, so the two must be replaced
// together.
bool VFolderDef::CloneInto(VFolderDef& copy) const
{
    if (!head) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    try {
        VFStore* clonedStore = nullptr;
        std::unique_ptr<VFDirectoryGenerator> clonedHead = head->ClonePipeline(clonedStore);
        if (!clonedHead)
            return false;
        copy.name = name;
        copy.saved = saved;
        copy.head = std::move(clonedHead);
        copy.store = clonedStore;
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}
