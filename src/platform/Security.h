// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Process-wide protection that start-up switches on, and memory helpers for secrets.
#include <cstddef>

// No core dumps: prctl(PR_SET_DUMPABLE, 0) and RLIMIT_CORE 0.
void DisableCoreDumps();
// mlock where the limit allows; false when it could not be locked (not an error).
bool LockMemory(void* p, size_t n);
void UnlockMemory(void* p, size_t n);
// Zeroes memory in a way the compiler cannot drop (explicit_bzero).
void SecureZero(void* p, size_t n);
// Zeroes `bytes` of the stack below the caller's frame, where a library may have left a
// copy of a secret in its locals (a hash context, a conversion buffer), and the vector
// registers, which keep the last bytes the string and cipher routines moved.
void BurnStack(size_t bytes = 16 * 1024);
