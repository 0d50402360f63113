// SPDX-License-Identifier: GPL-3.0-or-later
// What `vellu-cli new` makes of its standard input: any bytes (broken UTF-8, NULs, lone
// CRs, overlong forms) decode to text whose headline names a file inside the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CliSession.h"
#include "store/NoteFileNaming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SecureWString text
        = DecodeNoteInput(std::string_view(reinterpret_cast<const char*>(data), size));
    std::u16string_view view = text.View();
    for (size_t i = 0; i < view.size(); ++i) {
        // Every line feed is preceded by a carriage return after decoding.
        if (view[i] == u'\n' && (i == 0 || view[i - 1] != u'\r'))
            std::abort();
    }
    std::u16string headline;
    if (!GetHeadlineFromText(view, headline))
        return 0;
    // The headline becomes one name in the folder (the extension follows it): never a
    // path, never empty.
    if (headline.empty() || headline.find(u'\\') != std::u16string::npos
        || headline.find(u'/') != std::u16string::npos)
        std::abort();
    return 0;
}
