// SPDX-License-Identifier: GPL-3.0-or-later
// A note's ".tdt" caret file as another program or a cut-short write left it: any bytes
// load without crashing and give either the stored position or 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/DevicePath.h"
#include "store/NoteFileNaming.h"

namespace {

// A folder of its own for the run, holding one note's caret file.
const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/vellu-fuzz-caret-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = Folder();
    {
        std::ofstream out(folder + "/note.txt.tdt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    int32_t position = -1;
    if (!LoadCaretPos(FromHostPath(folder), u"note.txt", position))
        std::abort(); // the file is there and readable
    int32_t stored = 0;
    if (size >= 5 && data[0] == 1)
        std::memcpy(&stored, data + 1, 4); // little-endian hosts only, as the format
    if (position != stored && position != 0)
        std::abort();
    return 0;
}
