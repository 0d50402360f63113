// SPDX-License-Identifier: GPL-3.0-or-later
// A ".trashinfo" file as any program (or a damaged disk) left it in the trash: any bytes
// parse without crashing, and a path read from them is never empty and holds no NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Trash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path;
    if (ParseTrashInfoPath(std::string_view(reinterpret_cast<const char*>(data), size), path)
        && (path.empty() || path.find('\0') != std::string::npos))
        std::abort();
    return 0;
}
