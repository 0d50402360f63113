// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StorePath.h"

#include <gtest/gtest.h>

namespace {

// Checks that HasDotSegment is true just when a whole part between separators, slash or backslash,
// is exactly one or two dots.
TEST(StorePathTest, HasDotSegment_OnlyForWholeDotAndDotDotParts)
{
    struct Row
    {
        std::u16string_view path;
        bool dot;
    };
    const Row rows[] = {
        { u"", false },
        { u".", true },
        { u"..", true },
        { u"...", false },
        { u"a\\.\\b", true },
        { u"a/../b", true },
        { u"a\\..", true },
        { u".\\a", true },
        { u"a\\.b\\c.", false },
        { u"..a\\b..", false },
        { u"a\\\\b", false },
        { u"\\", false },
        { u"note.txt", false },
        { u"a\\...\\b", false },
    };
    // Narrowing each char16_t to char for the failure message loses nothing, since the rows hold
    // plain ASCII.
    for (const Row& row : rows)
        EXPECT_EQ(HasDotSegment(row.path), row.dot)
            << std::string(row.path.begin(), row.path.end());
}

} // namespace
