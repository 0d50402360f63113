// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a find filter and a timestamp filter hold, as the front end's dialogs edit them
// and as the stages take them back (VFRegexFilter::SetValues, VFTimestampFilter::Set).
#include <cstdint>
#include <string>

struct FindFilterValues
{
    std::u16string pattern;
    bool hasPattern = false; // false for a new filter
    bool caseSensitive = false;
    bool includeEncrypted = false;
    bool fileNameMode = false;
    bool invert = false;
};

struct TimestampFilterValues
{
    int32_t days = 0; // 0 for a new filter
    bool newer = true;
};
