// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An allocator for the scrub test: malloc/free, calloc/realloc and every operator
// new/delete are replaced; while scanning is on, every block is searched for the
// watched byte strings just before it is released, and each find is recorded. The
// allocator itself never allocates while it scans.
#include <cstddef>
#include <string>
#include <vector>

// Adds a byte string to look for (at most 8, each at most 256 bytes); `label` must be
// a string literal.
void ScrubWatch(const void* bytes, size_t size, const char* label);
void ScrubClearWatches();
void ScrubSetScanning(bool on);

// Labels of the finds since the last reset (one per freed block and string).
[[nodiscard]] std::vector<std::string> ScrubFinds();
[[nodiscard]] size_t ScrubScannedBlocks();
void ScrubResetFinds();
