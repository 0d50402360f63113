// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Time.h"

#include "platform/LastError.h"

#include <ctime>
#include <mutex>

namespace {

// Reads the system clocks, or a test clock when one is set, and converts between calendar fields
// and 100 ns ticks counted from 1601-01-01. Both conversions go through a day number relative to
// 1970-01-01. The test clock is shared under a mutex: readers take a copy and work on it unlocked,
// while AdvanceTestClock keeps the lock for its whole update.
constexpr int64_t kTicksPerSecond = 10'000'000;
// 369 years with 89 leap days make 134774 days, times 86400 seconds.
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

std::mutex g_clockMutex;
std::optional<TestClock> g_testClock;

std::optional<TestClock> CurrentTestClock()
{
    std::lock_guard lock(g_clockMutex);
    return g_testClock;
}

// Days since 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, which puts the leap day last.
    y -= m <= 2;
    // An era is 400 years, or 146097 days; the -399 makes the division round down for negative
    // years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days since 1 March. For 1970-01-01 this is 1532 / 5 = 306; with era 4 and yoe 369, doe is
    // 135080, and 584388 + 135080 - 719468 gives day 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Inverse of DaysFromCivil, using the same years that start in March.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives a year from 0 to 399,
    // even on the era's last day.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March = 0: doy 306 gives 1532 / 153 = 10, which becomes January of the
    // next calendar year.
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int64_t(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; SystemTimeToFileTime checks that before
// calling.
unsigned DaysInMonth(unsigned y, unsigned m)
{
    static const unsigned days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

void FromTm(const std::tm& tm, unsigned milliseconds, SYSTEMTIME* st)
{
    st->wYear = uint16_t(tm.tm_year + 1900);
    st->wMonth = uint16_t(tm.tm_mon + 1);
    st->wDayOfWeek = uint16_t(tm.tm_wday);
    st->wDay = uint16_t(tm.tm_mday);
    st->wHour = uint16_t(tm.tm_hour);
    st->wMinute = uint16_t(tm.tm_min);
    st->wSecond = uint16_t(tm.tm_sec);
    st->wMilliseconds = uint16_t(milliseconds);
}

timespec Now()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

// The clock broken down by `breakDown` (gmtime_r or localtime_r); a test clock gives
// its own time either way.
void CurrentTime(std::tm* (*breakDown)(const time_t*, std::tm*), SYSTEMTIME* st)
{
    if (auto clock = CurrentTestClock()) {
        *st = clock->localTime;
        return;
    }
    timespec ts = Now();
    std::tm tm {};
    breakDown(&ts.tv_sec, &tm);
    FromTm(tm, unsigned(ts.tv_nsec / 1'000'000), st);
}

} // namespace

void GetSystemTime(SYSTEMTIME* st)
{
    CurrentTime(gmtime_r, st);
}

void GetLocalTime(SYSTEMTIME* st)
{
    CurrentTime(localtime_r, st);
}

void GetSystemTimeAsFileTime(FILETIME* ft)
{
    if (auto clock = CurrentTestClock()) {
        // The test time is converted without a time zone shift; an invalid one gives a zero
        // FILETIME.
        if (!SystemTimeToFileTime(&clock->localTime, ft))
            *ft = FILETIME {};
        return;
    }
    timespec ts = Now();
    // The epoch shift is added in seconds, before scaling: Unix time 0 becomes
    // 116,444,736,000,000,000 ticks.
    uint64_t v = uint64_t(ts.tv_sec + kSecondsFrom1601To1970) * kTicksPerSecond
        + uint64_t(ts.tv_nsec / 100);
    *ft = U64ToFileTime(v);
}

bool SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft)
{
    // wDayOfWeek is ignored. The order matters: the month is checked before DaysInMonth uses it.
    // Year 30827 is the last full year that stays below the 2^63 limit of FileTimeToSystemTime.
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12
        || st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23
        || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - DaysFromCivil(1601, 1, 1);
    int64_t seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    uint64_t v = uint64_t(seconds) * kTicksPerSecond + uint64_t(st->wMilliseconds) * 10'000;
    *ft = U64ToFileTime(v);
    return true;
}

bool FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st)
{
    if (!ft || !st) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    uint64_t v = FileTimeToU64(*ft);
    if (v >= 0x8000000000000000ull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    int64_t seconds = int64_t(v / kTicksPerSecond);
    // Ticks below a millisecond are dropped: 10,015,000 ticks give 1 second and 1 ms.
    unsigned ms = unsigned((v % kTicksPerSecond) / 10'000);
    int64_t days = seconds / 86400 + DaysFromCivil(1601, 1, 1);
    int64_t secOfDay = seconds % 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    st->wYear = uint16_t(y);
    st->wMonth = uint16_t(m);
    st->wDay = uint16_t(d);
    // 1970-01-01 was a Thursday.
    int64_t wd = (days % 7 + 7 + 4) % 7;
    // Sunday is 0. Adding 7 offsets the negative remainder of days before 1970: 1601-01-01 is day
    // -134774, remainder -3, so (-3 + 7 + 4) % 7 = 1, a Monday.
    st->wDayOfWeek = uint16_t(wd);
    st->wHour = uint16_t(secOfDay / 3600);
    st->wMinute = uint16_t(secOfDay / 60 % 60);
    st->wSecond = uint16_t(secOfDay % 60);
    st->wMilliseconds = uint16_t(ms);
    return true;
}

// Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two readings stays right
// across one wrap.
uint32_t GetTickCount()
{
    if (auto clock = CurrentTestClock())
        return clock->ticks;
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec / 1'000'000));
}

void SetTestClock(std::optional<TestClock> clock)
{
    if (clock) {
        // Fill in the day of the week so that readers of the local time see a consistent date.
        FILETIME ft;
        SYSTEMTIME normalised;
        // An invalid localTime fails here and is stored as given.
        if (SystemTimeToFileTime(&clock->localTime, &ft) && FileTimeToSystemTime(&ft, &normalised))
            clock->localTime = normalised;
    }
    std::lock_guard lock(g_clockMutex);
    g_testClock = clock;
}

void AdvanceTestClock(uint32_t milliseconds)
{
    // std::mutex is not recursive, so nothing called below may use CurrentTestClock; the two
    // conversions do not.
    std::lock_guard lock(g_clockMutex);
    if (!g_testClock)
        return;
    g_testClock->ticks += milliseconds;
    FILETIME ft;
    if (SystemTimeToFileTime(&g_testClock->localTime, &ft)) {
        // Going through ticks carries into the date: 23:59:59.900 plus 200 ms is 00:00:00.100 the
        // next day. The product is widened first, as it would pass 32 bits from 429,497 ms on.
        ft = U64ToFileTime(FileTimeToU64(ft) + uint64_t(milliseconds) * 10'000);
        SYSTEMTIME later;
        if (FileTimeToSystemTime(&ft, &later))
            g_testClock->localTime = later;
    }
}
