// SPDX-License-Identifier: GPL-3.0-or-later
// vfolder.xml as the reader meets it: a file the user edited by hand, cut short by a
// full disk or written by another version. Any bytes must read without crashing, and
// every definition read must write back to a block that reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vfolder/VFolderDef.h"
#include "vfolder/VFolderXmlReader.h"
#include "vfolder/VFolderXmlWriter.h"

namespace {

class Collector : public VFListener
{
public:
    bool AddFolder(std::u16string_view name, bool saved, std::unique_ptr<VFDirectoryGenerator> head,
        VFStore* store) override
    {
        if (!saved || !head || !store)
            std::abort();
        definitions.push_back(VFolderDef { std::u16string(name), true, std::move(head), store });
        return true;
    }
    std::vector<VFolderDef> definitions;
};

std::string ToUtf16Le(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Collector first;
    (void)ReadVFolderXml(data, size, first, nullptr);

    for (const VFolderDef& definition : first.definitions) {
        std::u16string written;
        if (!BuildVFolderXml(&definition, 1, written))
            continue; // a value XML cannot hold is refused, never written half
        std::string bytes = ToUtf16Le(written);
        Collector again;
        if (!ReadVFolderXml(bytes.data(), bytes.size(), again, nullptr)
            || again.definitions.size() != 1)
            std::abort();
        std::u16string rewritten;
        if (!BuildVFolderXml(again.definitions.data(), 1, rewritten) || rewritten != written)
            std::abort();
    }
    return 0;
}
