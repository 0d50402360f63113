// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/FilterDialogHooks.h"

#include <utility>

namespace {
FilterDialogHooks& Hooks()
{
    static FilterDialogHooks hooks;
    return hooks;
}
} // namespace

FilterDialogHooks SetFilterDialogHooks(FilterDialogHooks hooks)
{
    return std::exchange(Hooks(), std::move(hooks));
}

const FilterDialogHooks& GetFilterDialogHooks()
{
    return Hooks();
}
