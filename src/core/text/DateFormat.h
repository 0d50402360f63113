// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The date insertion formats ("DateFormat1", "DateFormat2"): "%" codes expanded
// against one reading of the local time and the current note's folder.
#include <optional>
#include <string>
#include <string_view>

// Expands `format` into `result`. `relativeFolder` is the folder of the current note
// relative to the root folder ("" for the root itself; leading and trailing
// backslashes are ignored), absent when no note is open and nothing is selected.
// False when the format uses %f or %F and no folder is given (ERROR_PATH_NOT_FOUND),
// or when memory runs out (ERROR_NOT_ENOUGH_MEMORY); `result` is then unchanged.
[[nodiscard]] bool ExpandDateFormat(std::u16string_view format,
    std::optional<std::u16string_view> relativeFolder, std::u16string& result);
