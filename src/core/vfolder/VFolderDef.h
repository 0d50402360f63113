// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One virtual folder definition, and the receiver the manager hands definitions to.
#include <memory>
#include <string>
#include <string_view>

#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFStore.h"

struct VFolderDef
{
    std::u16string name;
    bool saved = false; // belongs in vfolder.xml
    std::unique_ptr<VFDirectoryGenerator> head; // owns the whole pipeline
    VFStore* store = nullptr; // the pipeline's last stage

    // A copy with the pipeline cloned; false (and `copy` untouched) when cloning fails.
    [[nodiscard]] bool CloneInto(VFolderDef& copy) const;
};

// Receives definitions from VFManager::Enumerate / EnumerateOne. The receiver takes the
// pipeline (head and everything chained after it) and copies the name.
class VFListener
{
public:
    virtual ~VFListener() = default;
    // False stops the enumeration.
    [[nodiscard]] virtual bool AddFolder(std::u16string_view name, bool saved,
        std::unique_ptr<VFDirectoryGenerator> head, VFStore* store)
        = 0;
};
