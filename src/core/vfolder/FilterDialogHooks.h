// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four filter dialogs belong to the front end; the core reaches them through these
// hooks so that it needs no widgets. The front end installs them at start-up; tests
// install scripted ones. Each hook gets the stage's values, lets the person edit them
// in place and returns true for OK, false for Cancel. A hook that is not installed
// counts as Cancel.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Ports.h"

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

struct FilterDialogHooks
{
    std::function<bool(OwnerWindow owner, FindFilterValues& values)> findFilter;
    std::function<bool(OwnerWindow owner, int32_t& number)> numberFilter;
    std::function<bool(OwnerWindow owner, TimestampFilterValues& values)> timestampFilter;
    std::function<bool(OwnerWindow owner, int32_t& function)> sortFilter;
};

// Installs the hooks and returns the previous ones. Window thread only.
FilterDialogHooks SetFilterDialogHooks(FilterDialogHooks hooks);
[[nodiscard]] const FilterDialogHooks& GetFilterDialogHooks();
