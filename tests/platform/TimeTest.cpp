// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "platform/Time.h"
#include "support/TestEnvironment.h"

namespace {

// Checks the conversions between calendar time and 64-bit file time, and the test clock that can
// stand in for the system clock. The conversions are compared with fixed values in both
// directions, while the real clock is only compared loosely because it moves between calls. The
// clock test must clear its clock at the end to get real time back.
class TimeTest : public testing::Test
{
protected:
    TestEnvironment env;
};

struct FileTimeRow
{
    const char* name;
    // The initialisers follow the struct's order: year, month, day of week, day, then the time.
    // Sunday is 0, so the 4 in the 1970 row is a Thursday.
    SYSTEMTIME st;
    // Counts 100-nanosecond steps since 1601. The 134774 days up to 1970 are 11644473600 seconds,
    // and times 10000000 that gives 116444736000000000.
    uint64_t fileTime;
};

TEST_F(TimeTest, SystemTimeAndFileTimeConvertBothWays)
{
    const FileTimeRow rows[] = {
        { "Epoch1601", { 1601, 1, 1, 1, 0, 0, 0, 0 }, 0 },
        { "UnixEpoch", { 1970, 1, 4, 1, 0, 0, 0, 0 }, 116444736000000000ull },
        { "LeapDayWithMilliseconds", { 2024, 2, 4, 29, 13, 45, 30, 250 }, 133536879302500000ull },
        { "EndOf1999", { 1999, 12, 5, 31, 23, 59, 59, 999 }, 125911583999990000ull },
    };
    for (const FileTimeRow& row : rows) {
        SCOPED_TRACE(row.name);
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&row.st, &ft));
        EXPECT_EQ(FileTimeToU64(ft), row.fileTime);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, row.st.wYear);
        EXPECT_EQ(back.wMonth, row.st.wMonth);
        EXPECT_EQ(back.wDay, row.st.wDay);
        EXPECT_EQ(back.wDayOfWeek, row.st.wDayOfWeek);
        EXPECT_EQ(back.wHour, row.st.wHour);
        EXPECT_EQ(back.wMinute, row.st.wMinute);
        EXPECT_EQ(back.wSecond, row.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, row.st.wMilliseconds);
    }
}

TEST_F(TimeTest, InvalidDatesAreRejected)
{
    // One broken rule per row: 29 February outside a leap year, month 13, a date before 1601, and
    // hour 24.
    const SYSTEMTIME bad[] = {
        { 2023, 2, 0, 29, 0, 0, 0, 0 },
        { 2024, 13, 0, 1, 0, 0, 0, 0 },
        { 1600, 12, 0, 31, 0, 0, 0, 0 },
        { 2024, 1, 0, 1, 24, 0, 0, 0 },
    };
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The top bit is set, which puts the value beyond the range that converts to a date.
    FILETIME huge = U64ToFileTime(0x8000000000000000ull);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}

TEST_F(TimeTest, TestClockReplacesTimeAndTicksUntilCleared)
{
    SetTestClock(TestClock { { 2024, 12, 0, 31, 23, 59, 59, 900 }, 5000 });
    SYSTEMTIME local;
    GetLocalTime(&local);
    EXPECT_EQ(local.wYear, 2024);
    EXPECT_EQ(local.wDayOfWeek, 2); // filled in: a Tuesday
    EXPECT_EQ(GetTickCount(), 5000u);

    // 900 ms plus 200 ms carries through seconds, minutes, hours, day, month and year to 1 January
    // 2025 at 100 ms. The tick count moves by the same step, from 5000 to 5200.
    AdvanceTestClock(200);
    EXPECT_EQ(GetTickCount(), 5200u);
    GetSystemTime(&local);
    EXPECT_EQ(local.wYear, 2025);
    EXPECT_EQ(local.wMonth, 1);
    EXPECT_EQ(local.wDay, 1);
    EXPECT_EQ(local.wMilliseconds, 100);

    SetTestClock(std::nullopt);
    AdvanceTestClock(1000); // no clock: nothing to move
    GetSystemTime(&local);
    EXPECT_GE(local.wYear, 2024);
}

TEST_F(TimeTest, SystemClockAgreesWithItsFileTime)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The two readings are taken at different moments, so just the year is compared and not the
    // finer fields.
    SYSTEMTIME fromFileTime, now;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &fromFileTime));
    GetSystemTime(&now);
    EXPECT_EQ(fromFileTime.wYear, now.wYear);
    EXPECT_GE(now.wYear, 2024);
}

} // namespace
