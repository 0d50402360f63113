// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/WString.h"

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "support/PrintRow.h"
#include "support/TestStrings.h"

namespace {

// Checks a wide string class that keeps null apart from empty. Calls that build text return false
// when memory runs out, and what remains depends on the call: Append keeps the old text, while
// Join and Alloc leave null. SetDirectoryPart and SetBaseName take a piece of a path, and the
// editing calls shorten the text already held. The path rows share one struct, with one fixture
// for each operation.
class WStringTest : public ::testing::Test
{
protected:
    static WString Of(std::u16string_view s)
    {
        WString w;
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros work just in functions
        // that return void.
        EXPECT_TRUE(w.Set(s));
        return w;
    }
};

TEST_F(WStringTest, NewString_IsNullNotEmpty)
{
    WString w;
    EXPECT_TRUE(w.IsNull());
    EXPECT_EQ(w.Get(), nullptr);
    ASSERT_TRUE(w.Set(u""));
    EXPECT_FALSE(w.IsNull());
    ASSERT_NE(w.Get(), nullptr);
    // An empty string still has a buffer with a terminator, so callers can read it as a C string;
    // a null one gives nullptr.
    EXPECT_EQ(w.Get()[0], u'\0');
}

TEST_F(WStringTest, Append_ToNullActsAsSet)
{
    WString w;
    ASSERT_TRUE(w.Append(u"abc"));
    EXPECT_EQ(w.View(), u"abc");
    ASSERT_TRUE(w.Append(u"def"));
    EXPECT_EQ(w.View(), u"abcdef");
}

TEST_F(WStringTest, Append_OwnTextDoublesIt)
{
    WString w = Of(u"ab");
    // The argument points into w's own buffer, so growing that buffer before the text is copied
    // would read freed memory.
    ASSERT_TRUE(w.Append(w.View()));
    EXPECT_EQ(w.View(), u"abab");
}

TEST_F(WStringTest, Append_KeepsOldValueWhenMemoryRunsOut)
{
    WString w = Of(u"keep");
    // Longer than any string can be together with the old text: building it fails.
    std::u16string_view huge(u"x", std::u16string().max_size());
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(w.Append(huge));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(w.View(), u"keep");
}

TEST_F(WStringTest, JoinAndAlloc_LeaveNullWhenMemoryRunsOut)
{
    std::u16string_view huge(u"x", std::u16string().max_size());
    // Too long to build at all, so nothing is really allocated.
    WString w = Of(u"old");
    EXPECT_FALSE(w.Join(huge, huge));
    EXPECT_TRUE(w.IsNull());
    // Refilled because the failed Join left it null, which would hide whether Alloc clears the old
    // text.
    w = Of(u"old");
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(w.Alloc(std::u16string().max_size() + 1));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(w.IsNull());
}

TEST_F(WStringTest, Alloc_GivesRoomToWriteThenTruncateAtNul)
{
    WString w;
    ASSERT_TRUE(w.Alloc(8));
    EXPECT_EQ(w.Length(), 8u);
    w.Data()[0] = u'h';
    w.Data()[1] = u'i';
    // The length is 8 from the start and two units are written, so the cut to "hi" relies on Alloc
    // leaving the next unit zero.
    w.TruncateAtNul();
    EXPECT_EQ(w.View(), u"hi");
}

TEST_F(WStringTest, SetCopiesNullOfAnother)
{
    WString source;
    WString target = Of(u"x");
    // Setting from a null string passes the null on and does not turn it into empty text.
    ASSERT_TRUE(target.Set(source));
    EXPECT_TRUE(target.IsNull());
}

TEST_F(WStringTest, Join_BuildsPathsOfTwoThreeAndFourParts)
{
    WString w;
    ASSERT_TRUE(w.Join(u"a", u"b"));
    EXPECT_EQ(w.View(), u"ab");
    ASSERT_TRUE(w.Join(u"\\My Documents\\VelluRoot", u"\\", u"dir\\note.txt"));
    EXPECT_EQ(w.View(), u"\\My Documents\\VelluRoot\\dir\\note.txt");
    // Parts are joined as they are, with no separator added, so an empty part leaves no trace.
    ASSERT_TRUE(w.Join(u"a", u"", u"c", u"d"));
    EXPECT_EQ(w.View(), u"acd");
}

struct PathRow
{
    const char* name;
    std::u16string_view input;
    std::u16string_view expected;
};
VELLU_PRINTABLE_ROW(PathRow)

class WStringDirectoryPartTest : public ::testing::TestWithParam<PathRow>
{
};

TEST_P(WStringDirectoryPartTest, KeepsUpToLastBackslash)
{
    WString w;
    ASSERT_TRUE(w.SetDirectoryPart(GetParam().input));
    // A path without a backslash gives an empty string, not a null one.
    EXPECT_FALSE(w.IsNull());
    EXPECT_EQ(w.View(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, WStringDirectoryPartTest,
    ::testing::Values(PathRow { "FileInFolder", u"\\My Documents\\a.txt", u"\\My Documents\\" },
        PathRow { "NoBackslash", u"a.txt", u"" },
        PathRow { "TrailingBackslash", u"\\dir\\", u"\\dir\\" },
        PathRow { "RootOnly", u"\\", u"\\" }, PathRow { "Empty", u"", u"" }),
    [](const auto& p) { return std::string(p.param.name); });

class WStringBaseNameTest : public ::testing::TestWithParam<PathRow>
{
};

TEST_P(WStringBaseNameTest, DropsFolderAndExtension)
{
    WString w;
    ASSERT_TRUE(w.SetBaseName(GetParam().input));
    EXPECT_EQ(w.View(), GetParam().expected);
}

// The dot is looked for after the last backslash, so the one in "dir.v2" does not cut anything.
// The last dot counts: "a.b.txt" gives "a.b", and ".tdt" leaves nothing.
INSTANTIATE_TEST_SUITE_P(Rows, WStringBaseNameTest,
    ::testing::Values(PathRow { "DottedFolderWithExtension", u"\\dir.v2\\note.txt", u"note" },
        PathRow { "DottedFolderNoExtension", u"\\dir.v2\\note", u"note" },
        PathRow { "BareName", u"note", u"note" }, PathRow { "LastDotCounts", u"a.b.txt", u"a.b" },
        PathRow { "TrailingBackslash", u"\\dir\\", u"" }, PathRow { "DotFile", u"\\x\\.tdt", u"" }),
    [](const auto& p) { return std::string(p.param.name); });

class WStringCutExtensionTest : public ::testing::TestWithParam<PathRow>
{
};

// Length decides whether anything is cut: "ab.txt" has six characters and becomes "ab", while
// ".txt" has exactly four and stays whole.
TEST_P(WStringCutExtensionTest, RemovesFourWhenLonger)
{
    WString w;
    ASSERT_TRUE(w.Set(GetParam().input));
    w.CutExtension();
    EXPECT_EQ(w.View(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, WStringCutExtensionTest,
    ::testing::Values(PathRow { "SixCharacters", u"ab.txt", u"ab" },
        PathRow { "FiveCharacters", u"a.chi", u"a" }, PathRow { "ExactlyFour", u".txt", u".txt" },
        PathRow { "Shorter", u"ab", u"ab" }),
    [](const auto& p) { return std::string(p.param.name); });

class WStringStripNumberSuffixTest : public ::testing::TestWithParam<PathRow>
{
};

TEST_P(WStringStripNumberSuffixTest, CutsAtParenthesisOfDigits)
{
    WString w;
    ASSERT_TRUE(w.Set(GetParam().input));
    w.StripNumberSuffix();
    EXPECT_EQ(w.View(), GetParam().expected);
}

// The suffix must end the text and hold nothing but digits between its parentheses; no digits at
// all is accepted too. One call removes one suffix, so "a(1)(2)" becomes "a(1)".
INSTANTIATE_TEST_SUITE_P(Rows, WStringStripNumberSuffixTest,
    ::testing::Values(PathRow { "Digits", u"memo(12)", u"memo" },
        PathRow { "NoDigits", u"memo()", u"memo" },
        PathRow { "LetterAmongDigits", u"memo(1a)", u"memo(1a)" },
        PathRow { "NoSuffix", u"memo", u"memo" }, PathRow { "OnlySuffix", u"(3)", u"" },
        PathRow { "LoneParenthesis", u")", u")" },
        PathRow { "OnlyLastSuffix", u"a(1)(2)", u"a(1)" }),
    [](const auto& p) { return std::string(p.param.name); });

class WStringStripBackslashesTest : public ::testing::TestWithParam<PathRow>
{
};

TEST_P(WStringStripBackslashesTest, RemovesEveryTrailingBackslash)
{
    WString w;
    ASSERT_TRUE(w.Set(GetParam().input));
    w.StripTrailingBackslashes();
    EXPECT_EQ(w.View(), GetParam().expected);
}

// The root is not spared, so a single backslash ends up empty.
INSTANTIATE_TEST_SUITE_P(Rows, WStringStripBackslashesTest,
    ::testing::Values(PathRow { "Empty", u"", u"" }, PathRow { "LoneBackslash", u"\\", u"" },
        PathRow { "Several", u"\\dir\\\\\\", u"\\dir" }, PathRow { "None", u"\\dir", u"\\dir" }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WStringTest, EditsOnNullStayNull)
{
    // The three edits have to accept a string without a buffer and must not turn it into an empty
    // one.
    WString w;
    w.CutExtension();
    w.StripNumberSuffix();
    w.StripTrailingBackslashes();
    EXPECT_TRUE(w.IsNull());
}

TEST_F(WStringTest, DuplicateString_CopiesText)
{
    WString copy = DuplicateString(u"memo");
    EXPECT_EQ(copy.View(), u"memo");
    // Empty input still gives a real string, so null does not stand for empty text here.
    EXPECT_FALSE(DuplicateString(u"").IsNull());
}

} // namespace
