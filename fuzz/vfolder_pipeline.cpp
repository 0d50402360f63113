// SPDX-License-Identifier: GPL-3.0-or-later
// Virtual folders from any vfolder.xml, run over a small tree of notes: every pipeline
// the reader builds must run to its end without crashing, however deep its filters nest
// (the reader refuses nesting past its limit), and give no more notes than the tree has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFolderDef.h"
#include "vfolder/VFolderXmlReader.h"
#include "vfolder/VFStore.h"

namespace {

constexpr size_t kNotes = 5;

class Collector : public VFListener
{
public:
    bool AddFolder(std::u16string_view, bool, std::unique_ptr<VFDirectoryGenerator> head,
        VFStore* store) override
    {
        if (!head || !store)
            std::abort();
        definitions.push_back(VFolderDef { u"", true, std::move(head), store });
        return true;
    }
    std::vector<VFolderDef> definitions;
};

// A root of its own with a few notes, opened once for the run.
void OpenTree()
{
    static bool done = false;
    if (done)
        return;
    char pattern[] = "/tmp/vellu-fuzz-pipeline-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        std::abort();
    std::string root(made);
    ::mkdir((root + "/work").c_str(), 0700);
    const char* notes[kNotes][2] = { { "a.txt", "alpha\r\nmilk" }, { "b.txt", "beta" },
        { "work/plan.txt", "plan\r\nbudget" }, { "work/old.txt", "old" },
        { "work/secret.chi", "not decryptable" } };
    for (const auto& note : notes)
        std::ofstream(root + "/" + note[0], std::ios::binary) << note[1];
    Property::Instance().rootFolder = FromHostPath(root);
    if (!Repository::Instance().Init(FromHostPath(root), {}))
        std::abort();
    done = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OpenTree();
    Collector collector;
    (void)ReadVFolderXml(data, size, collector, nullptr);
    for (VFolderDef& definition : collector.definitions) {
        // A failure (a folder that is not there, an encrypted note without password) is
        // an answer; only a crash or an impossible result is a fault.
        if (RunPipeline(*definition.head) && definition.store->GetCount() > kNotes)
            std::abort();
    }
    return 0;
}
