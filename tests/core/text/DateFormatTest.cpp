// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/DateFormat.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/LastError.h"
#include "platform/Time.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"

namespace {

// Checks how percent codes in a format are replaced by parts of the current time and of a folder
// path. Each test fixes the clock with SetTestClock before it calls ExpandDateFormat, so the
// output does not depend on when it runs. The table covers successful expansion, and the tests
// after it cover a missing folder and a time just before midnight. At() builds times on one fixed
// day that differ in hour, minute and second.
SYSTEMTIME At(uint16_t hour, uint16_t minute, uint16_t second)
{
    SYSTEMTIME t {};
    t.wYear = 2004;
    t.wMonth = 11;
    t.wDay = 20;
    // Set by hand and not worked out from the date, so it has to change along with it. SYSTEMTIME
    // counts weekdays from Sunday as 0.
    t.wDayOfWeek = 6; // Saturday
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

struct DateRow
{
    const char* name;
    std::u16string format;
    SYSTEMTIME time;
    // No value means there is no folder at all, which makes the folder codes fail. An empty string
    // is the root and expands to a single backslash.
    std::optional<std::u16string> folder;
    std::u16string expected;
};
VELLU_PRINTABLE_ROW(DateRow)

class DateFormatTest : public ::testing::TestWithParam<DateRow>
{
protected:
    TestEnvironment env;
};

TEST_P(DateFormatTest, Expands)
{
    const DateRow& row = GetParam();
    SetTestClock(TestClock { row.time, 0 });
    // Starts non-empty to show that the result is replaced, not appended to; the Empty row must
    // clear it.
    std::u16string result = u"unchanged";
    std::optional<std::u16string_view> folder;
    if (row.folder)
        folder = *row.folder;
    ASSERT_TRUE(ExpandDateFormat(row.format, folder, result));
    EXPECT_EQ(result, row.expected);
}

// An afternoon hour with a one-digit minute and second shows both the 12-hour codes and the
// padding: hour 14 gives 02 for %H, and minute 5 gives 05.
const SYSTEMTIME kSaturday = At(14, 5, 9);
const std::u16string kProjects = u"Work\\Projects\\2004";

INSTANTIATE_TEST_SUITE_P(Rows, DateFormatTest,
    ::testing::Values(
        DateRow { "DefaultDate", u"%y/%M/%d", kSaturday, std::nullopt, u"2004/11/20" },
        DateRow { "DefaultTime", u"%h:%m:%s", kSaturday, std::nullopt, u"14:05:09" },
        DateRow { "ShortYearMonthNameDay", u"%Y-%b-%D (%W)", kSaturday, std::nullopt,
            u"04-Nov-20 (Sat)" },
        DateRow { "JapaneseDay", u"%w", kSaturday, std::nullopt, u"\u571f" },
        // One-digit month and day: %M and %d pad to two digits, %D does not; %Y keeps
        // the year's leading zero.
        DateRow { "OneDigitMonthAndDay", u"%y/%M/%d %D %Y",
            SYSTEMTIME { 2005, 3, 6, 5, 9, 8, 7, 0 }, std::nullopt, u"2005/03/05 5 05" },
        DateRow { "OneDigitTime", u"%h:%m:%s %H %I", SYSTEMTIME { 2005, 3, 6, 5, 9, 8, 7, 0 },
            std::nullopt, u"09:08:07 09 09" },
        DateRow { "TwelveHour", u"%H:%m %a", kSaturday, std::nullopt, u"02:05 PM" },
        DateRow { "TwelveHourOneBased", u"%I", kSaturday, std::nullopt, u"02" },
        DateRow { "MidnightI", u"%I", At(0, 30, 0), std::nullopt, u"12" },
        DateRow { "MidnightH", u"%H %a", At(0, 30, 0), std::nullopt, u"00 AM" },
        DateRow { "Noon", u"%a %I %H", At(12, 0, 0), std::nullopt, u"PM 12 00" },
        DateRow { "LineBreak", u"a%nb", kSaturday, std::nullopt, u"a\r\nb" },
        DateRow { "UnknownCode", u"%q", kSaturday, std::nullopt, u"%q" },
        DateRow { "DoublePercentStaysDouble", u"100%%", kSaturday, std::nullopt, u"100%%" },
        DateRow { "TrailingPercent", u"50%", kSaturday, std::nullopt, u"50%" },
        DateRow { "Empty", u"", kSaturday, std::nullopt, u"" },
        DateRow { "YearBelowThousandPadsWithSpaces", u"[%y][%Y]", SYSTEMTIME { 987, 1, 1, 2 },
            std::nullopt, u"[ 987][87]" },
        DateRow { "RootFolderF", u"%f", kSaturday, u"", u"\\" },
        DateRow { "RootFolderF1", u"%F1", kSaturday, u"", u"\\" },
        DateRow { "Folder", u"%f", kSaturday, kProjects, u"\\Work\\Projects\\2004" },
        DateRow { "FolderTrailingBackslash", u"%f", kSaturday, u"Work\\", u"\\Work" },
        DateRow { "FirstOne", u"%f1", kSaturday, kProjects, u"\\Work" },
        DateRow { "FirstTwo", u"%f2", kSaturday, kProjects, u"\\Work\\Projects" },
        DateRow { "FirstThree", u"%f3", kSaturday, kProjects, u"\\Work\\Projects\\2004" },
        DateRow { "LastOne", u"%F1", kSaturday, kProjects, u"\\2004" },
        DateRow { "LastTwo", u"%F2", kSaturday, kProjects, u"\\Projects\\2004" },
        DateRow { "LastThree", u"%F3", kSaturday, kProjects, u"\\Work\\Projects\\2004" },
        DateRow { "LargerNThenText", u"%f7x", kSaturday, kProjects, u"\\Work\\Projects\\2004x" },
        DateRow { "ZeroIsAll", u"%F0", kSaturday, kProjects, u"\\Work\\Projects\\2004" },
        DateRow { "NonDigitAfterF", u"%Fy", kSaturday, u"a\\b", u"\\a\\by" }),
    [](const ::testing::TestParamInfo<DateRow>& rowInfo) {
        return std::string(rowInfo.param.name);
    });

TEST(DateFormatFailureTest, FolderCodeWithoutFolder_FailsAndLeavesResult)
{
    TestEnvironment env;
    SetTestClock(TestClock { At(14, 5, 9), 0 });
    std::u16string result = u"kept";
    // %y comes before the failing code, so a half-expanded "2004 " would be seen if it were
    // written straight to the result.
    EXPECT_FALSE(ExpandDateFormat(u"%y %f", std::nullopt, result));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(result, u"kept");
    EXPECT_FALSE(ExpandDateFormat(u"%F2", std::nullopt, result));
    // A missing folder matters just to formats that ask for one.
    EXPECT_TRUE(ExpandDateFormat(u"%y", std::nullopt, result));
    EXPECT_EQ(result, u"2004");
}

TEST(DateFormatFailureTest, EveryCodeSeesTheSameInstant)
{
    TestEnvironment env;
    // At the last second of a day, reading the clock once for the date and again for the time
    // could pair day 20 with 00:00:00.
    SetTestClock(TestClock { At(23, 59, 59), 0 });
    std::u16string result;
    ASSERT_TRUE(ExpandDateFormat(u"%d %h:%m:%s", std::nullopt, result));
    EXPECT_EQ(result, u"20 23:59:59");
}

} // namespace
