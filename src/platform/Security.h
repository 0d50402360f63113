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

// Memory for a holder of secrets or note text. Large buffers (a big note) get their own
// mapping, left out of core dumps; such memory starts zeroed (`zeroed` says so), so a
// holder need not write zeros over a gigabyte before reading into it. Throws
// std::bad_alloc.
[[nodiscard]] void* AllocateSecretBuffer(size_t bytes, bool* zeroed);
// Releases what AllocateSecretBuffer gave for the same size; the caller wiped it.
void ReleaseSecretBuffer(void* p, size_t bytes) noexcept;
