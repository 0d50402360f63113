// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/StringUtil.h"

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "support/PrintRow.h"
#include "support/TestStrings.h"

namespace {

// Checks helpers that trim text in place, copy the folder part of a path and find the first
// backslash. Where a helper has both a buffer form and a string form, the same row runs through
// both, so the two have to agree. The buffer that is too small has its own test, because that
// failure is also reported through the last error.
struct TextRow
{
    const char* name;
    std::u16string_view input;
    std::u16string_view expected;
};
VELLU_PRINTABLE_ROW(TextRow)

std::string RowName(const ::testing::TestParamInfo<TextRow>& info)
{
    return info.param.name;
}

class TrimTrailingSpacesTest : public ::testing::TestWithParam<TextRow>
{
};

TEST_P(TrimTrailingSpacesTest, CutsTrailingRunOfSpacesInBufferAndString)
{
    std::u16string buffer(GetParam().input);
    // The pointer form cannot change the string's size, so the result is read through c_str() up
    // to the terminator.
    TrimTrailingSpaces(buffer.data());
    EXPECT_EQ(std::u16string_view(buffer.c_str()), GetParam().expected);

    std::u16string text(GetParam().input);
    TrimTrailingSpaces(text);
    EXPECT_EQ(text, GetParam().expected);
}

// A tab ends the run of spaces, so "title \t" keeps the space in front of it too.
INSTANTIATE_TEST_SUITE_P(Rows, TrimTrailingSpacesTest,
    ::testing::Values(TextRow { "ThreeSpaces", u"title   ", u"title" },
        TextRow { "TrailingTabKept", u"title\t", u"title\t" },
        TextRow { "SpacesBeforeTabKept", u"title \t", u"title \t" },
        TextRow { "InnerSpacesKept", u"a b  c ", u"a b  c" }, TextRow { "OnlySpaces", u"   ", u"" },
        TextRow { "Empty", u"", u"" },
        TextRow { "SurrogatePairBeforeSpaces", u"\xD83D\xDE00  ", u"\xD83D\xDE00" }),
    RowName);

class StripTrailingBackslashesBufferTest : public ::testing::TestWithParam<TextRow>
{
};

TEST_P(StripTrailingBackslashesBufferTest, RemovesEveryTrailingBackslash)
{
    std::u16string buffer(GetParam().input);
    StripTrailingBackslashes(buffer.data());
    EXPECT_EQ(std::u16string_view(buffer.c_str()), GetParam().expected);

    std::u16string text(GetParam().input);
    StripTrailingBackslashes(text);
    EXPECT_EQ(text, GetParam().expected);
}

// Nothing is spared for the root: a lone backslash becomes empty, whereas CopyDirectoryPart below
// keeps it for "\vellu.exe".
INSTANTIATE_TEST_SUITE_P(Rows, StripTrailingBackslashesBufferTest,
    ::testing::Values(TextRow { "Empty", u"", u"" }, TextRow { "LoneBackslash", u"\\", u"" },
        TextRow { "FolderWithTwo", u"\\a\\b\\\\", u"\\a\\b" },
        TextRow { "NoneTrailing", u"\\a\\b", u"\\a\\b" }),
    RowName);

class CopyDirectoryPartTest : public ::testing::TestWithParam<TextRow>
{
};

TEST_P(CopyDirectoryPartTest, CopiesUpToLastBackslash)
{
    EXPECT_EQ(CopyDirectoryPart(GetParam().input), GetParam().expected);
    char16_t buffer[260];
    ASSERT_TRUE(CopyDirectoryPart(GetParam().input, buffer, 260));
    EXPECT_EQ(std::u16string_view(buffer), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, CopyDirectoryPartTest,
    ::testing::Values(
        TextRow { "Executable", u"\\Program Files\\Vellu\\vellu.exe", u"\\Program Files\\Vellu\\" },
        TextRow { "NoBackslash", u"vellu.exe", u"" }, TextRow { "Root", u"\\vellu.exe", u"\\" }),
    RowName);

TEST(CopyDirectoryPartBufferTest, TooSmallBuffer_FailsEmptyWithoutOverrun)
{
    // The call is told 5 elements while the array has 6, so the last one shows whether anything
    // was written past the stated size. "\abcde\" would need eight with its terminator.
    char16_t buffer[6] = { u'x', u'x', u'x', u'x', u'x', u'x' };
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CopyDirectoryPart(u"\\abcde\\f", buffer, 5));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[5], u'x');
    // Exactly fitting, terminator included.
    EXPECT_TRUE(CopyDirectoryPart(u"\\abc\\f", buffer, 6));
    // Five characters and the terminator fill all six elements.
    EXPECT_EQ(std::u16string_view(buffer), u"\\abc\\");
}

TEST(FindFirstBackslashTest, FindsFirstOrNone)
{
    EXPECT_EQ(FindFirstBackslash(u"dir\\sub\\a.txt"), std::optional<size_t>(3));
    // Position 0 is a real match, which is why a miss is nullopt and not a number.
    EXPECT_EQ(FindFirstBackslash(u"\\x"), std::optional<size_t>(0));
    EXPECT_EQ(FindFirstBackslash(u"a.txt"), std::nullopt);
    EXPECT_EQ(FindFirstBackslash(u""), std::nullopt);
}

} // namespace
