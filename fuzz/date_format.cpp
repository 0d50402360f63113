// SPDX-License-Identifier: GPL-3.0-or-later
// Expands arbitrary formats at an arbitrary (valid) local time, with and without a
// folder, and checks the result against the format's own bounds: only %f/%F may fail,
// and only without a folder.
//
// Input: bytes 0-5 pick the time (month, day, day of week, hour, minute, second),
// byte 6 bit 0 whether a folder is given; the rest is the format as UTF-16LE.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Time.h"
#include "text/DateFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    SYSTEMTIME t {};
    t.wYear = uint16_t(1900 + data[0]);
    t.wMonth = uint16_t(1 + data[0] % 12);
    t.wDay = uint16_t(1 + data[1] % 31);
    t.wDayOfWeek = uint16_t(data[2] % 7);
    t.wHour = uint16_t(data[3] % 24);
    t.wMinute = uint16_t(data[4] % 60);
    t.wSecond = uint16_t(data[5] % 60);
    SetTestClock(TestClock { t, 0 });

    std::u16string format;
    for (size_t i = 7; i + 1 < size; i += 2)
        format.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    const std::u16string folder = u"Work\\Projects\\2004";
    const bool withFolder = data[6] & 1;

    std::u16string result;
    bool ok = ExpandDateFormat(
        format, withFolder ? std::optional<std::u16string_view>(folder) : std::nullopt, result);
    bool hasFolderCode = false;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] == u'%') {
            char16_t code = format[i + 1];
            hasFolderCode |= code == u'f' || code == u'F';
            ++i;
        }
    }
    if (ok != (withFolder || !hasFolderCode))
        std::abort();
    // No code yields more than the folder path plus one character after it.
    if (ok && result.size() > format.size() * (folder.size() + 2))
        std::abort();
    SetTestClock(std::nullopt);
    return 0;
}
