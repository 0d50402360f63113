// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clock services. Tests may install a fixed clock (SetTestClock) that replaces the
// system time, local time and tick count until cleared.
#include <cstdint>
#include <optional>

// 100-ns intervals since 1 January 1601 UTC, as two 32-bit halves.
struct FILETIME
{
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

struct SYSTEMTIME
{
    uint16_t wYear = 0;
    uint16_t wMonth = 0; // 1..12
    uint16_t wDayOfWeek = 0; // 0 = Sunday
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

[[nodiscard]] inline uint64_t FileTimeToU64(FILETIME ft)
{
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
[[nodiscard]] inline FILETIME U64ToFileTime(uint64_t v)
{
    return FILETIME { uint32_t(v), uint32_t(v >> 32) };
}

void GetSystemTime(SYSTEMTIME* st); // UTC
void GetLocalTime(SYSTEMTIME* st); // in the local time zone
void GetSystemTimeAsFileTime(FILETIME* ft);
[[nodiscard]] bool SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
[[nodiscard]] bool FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
[[nodiscard]] uint32_t GetTickCount(); // milliseconds since an arbitrary start

// Test seam: while set, the clock reads this local time (and the same instant as UTC)
// and the tick count reads `ticks`.
struct TestClock
{
    SYSTEMTIME localTime {};
    uint32_t ticks = 0;
};
void SetTestClock(std::optional<TestClock> clock);
// Moves the test clock's tick count (and time) forward; no-op without a test clock.
void AdvanceTestClock(uint32_t milliseconds);
