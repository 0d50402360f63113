// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FindInText.h"

#include <algorithm>
#include <climits>

#include "platform/LastError.h"
#include "platform/SecureString.h"
#include "search/SearchEngine.h"
#include "text/CodePageText.h"

FindInTextResult FindInText(SearchEngine& engine, std::u16string_view text, size_t caret,
    bool restart, bool forward, TextMatch& match)
{
    SecureAString bytes;
    if (!ToCodePageString(text, bytes) || bytes.IsNull())
        return FindInTextResult::Failed;
    // The engine takes its offsets as int32_t, so a longer text could not be addressed.
    if (bytes.Length() > size_t(INT32_MAX)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FindInTextResult::Failed;
    }
    // The engine sees the text up to its first NUL, as the bytes it searches.
    const size_t searched = std::char_traits<char>::length(bytes.CStr());

    size_t byteStart = 0;
    bool skip = false;
    if (!restart) {
        // In UTF-8, a caret after one "é" is character 1 but byte 2.
        byteStart = CountCodePageBytes(text.data(), std::min(caret, text.size()));
        skip = true;
    }
    bool found = forward ? engine.SearchForward(bytes.CStr(), int32_t(byteStart), skip)
                         : engine.SearchBackward(bytes.CStr(), int32_t(byteStart), skip);
    if (!found)
        return engine.LastSearchFailed() ? FindInTextResult::Failed : FindInTextResult::NotFound;

    // Both offsets are held within 0 to `searched`, with end no lower than start, so end - start
    // below cannot wrap around.
    size_t start = std::min(size_t(std::max(engine.MatchStart(), 0)), searched);
    size_t end = std::clamp(size_t(std::max(engine.MatchEnd(), 0)), start, searched);
    match.start = CountWideChars(bytes.CStr(), start);
    match.length = CountWideChars(bytes.CStr() + start, end - start);
    return FindInTextResult::Found;
}
