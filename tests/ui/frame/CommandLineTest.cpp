// SPDX-License-Identifier: GPL-3.0-or-later
// The "-root=" option.
#include <gtest/gtest.h>

#include "settings/Property.h"
#include "support/PrintRow.h"
#include "ui/frame/CommandLine.h"

namespace {

// Feeds raw command lines to ApplyRootOption and checks the root override it leaves in the
// Property singleton. Rows of a table drive one parameterised test, and the fixture resets the
// singleton around each run. The last test covers the step before: argv is joined by
// BuildCommandLine, and the result must come back intact from ParseRootOptions.
struct RootRow
{
    const char* name;
    const char16_t* commandLine;
    // False means the override has no value, and expected is not compared. True with an empty
    // expected is a different result: "-root=" sets an override that is empty.
    bool set;
    const char16_t* expected;
};
VELLU_PRINTABLE_ROW(RootRow)

class RootOptionTest : public ::testing::TestWithParam<RootRow>
{
protected:
    void SetUp() override { Property::Instance().ResetForTests(); }
    void TearDown() override { Property::Instance().ResetForTests(); }
};

TEST_P(RootOptionTest, SetsTheOverrideAsTheOptionSays)
{
    const RootRow& row = GetParam();
    ApplyRootOption(row.commandLine, Property::Instance());
    const std::optional<std::u16string>& value = Property::Instance().RootOverride();
    ASSERT_EQ(value.has_value(), row.set);
    if (row.set) {
        EXPECT_EQ(*value, row.expected);
    }
}

// In "-root=\"\\a -root=\\b" the quote never closes, so the second option is swallowed with it and
// nothing is set.
const RootRow kRootRows[] = {
    { "Quoted", u"-root=\"\\My Documents\\Notes\"", true, u"\\My Documents\\Notes" },
    { "CapitalsTrailingBackslash", u"-ROOT=\\Notes\\", true, u"\\Notes" },
    { "UnclosedQuoteSetsNothing", u"-root=\"\\a b", false, u"" },
    { "UnclosedQuoteEndsTheScan", u"-root=\"\\a -root=\\b", false, u"" },
    { "LastOneWins", u"-root=\\a -root=\\b", true, u"\\b" },
    { "FollowedBySpaceIsEmpty", u"-root= rest", true, u"" },
    { "AtTheEndIsEmpty", u"-root=", true, u"" },
    { "InsideAWord", u"x-root=\\w", true, u"\\w" },
    { "OtherTextIgnored", u"hello -rooty=\\x", false, u"" },
    { "ForwardSlashesBecomeBackslashes", u"-root=/home/ann/Notes/", true, u"\\home\\ann\\Notes" },
    { "QuotedThenMore", u"-root=\"\\q r\"-root=\\s", true, u"\\s" },
};

INSTANTIATE_TEST_SUITE_P(Cases, RootOptionTest, ::testing::ValuesIn(kRootRows),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(BuildCommandLineTest, ArgumentWithSpaces_KeepsItsValueWhole)
{
    char program[] = "vellu";
    char option[] = "-root=/home/ann/My Notes";
    char* argv[] = { program, option };
    std::u16string line = BuildCommandLine(2, argv);
    // The quotes go round the value, not the whole argument. Unquoted, the value would end at the
    // space.
    EXPECT_EQ(line, u"-root=\"/home/ann/My Notes\"");
    std::vector<std::u16string> values = ParseRootOptions(line);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], u"/home/ann/My Notes");
}

} // namespace
