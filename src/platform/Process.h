// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening things elsewhere: "open" and "explore" through xdg-open, and starting a
// program with one argument in argv (no shell involved).
#include <string_view>

// ShellExecuteEx with verb "open" or "explore" on a device path. False (with a last
// error) when the helper could not be started.
[[nodiscard]] bool ShellExecute(std::u16string_view verb, std::u16string_view devicePath);
// CreateProcessW: starts `program` (a device path; a bare name is looked up in PATH) with
// `argument` as its only argument (a device path starting with "\" is passed in host form).
[[nodiscard]] bool StartProcess(std::u16string_view program, std::u16string_view argument);

// The processors this process may run on (its affinity mask, as `taskset` sets it), at
// least 1.
[[nodiscard]] unsigned UsableProcessorCount();
