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

// Makes room in this process's descriptor table for `count` descriptors (fewer when its
// limit is lower), to be called while the process still has one thread. The table only
// grows; growing it while other threads share it waits for the kernel to see every
// thread pass a quiescent point, which takes tens of milliseconds on a busy machine,
// and a search that holds many folders open would pay that in the middle of its run.
// How large the table starts depends on the parent (a shell's child gets 256, a child
// of a small program that forks gets 64).
void ReserveDescriptorTable(unsigned count);
// How many descriptors this process may hold open at once (its soft limit; a large
// number when there is none).
[[nodiscard]] unsigned DescriptorLimit();
