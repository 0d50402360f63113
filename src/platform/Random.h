// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The C library's generator, the program's only source of "random" bytes for cipher
// file salt and random file names.
[[nodiscard]] int Rand(); // 0..RAND_MAX
void SRand(unsigned seed);
