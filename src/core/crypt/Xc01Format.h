// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "XC01" cipher file: a key made from the password with Argon2id, and the note
// sealed chunk by chunk with XChaCha20-Poly1305 (libsodium's secret stream), so every
// byte is authenticated and a guess costs one memory-hard derivation.
//
// File layout (offsets in bytes, integers little-endian):
//   0  "XC01"
//   4  Argon2id opslimit, uint32
//   8  Argon2id memlimit in KiB, uint32
//   12 16-byte salt
//   28 24-byte secret stream header
//   52 the chunks: the plaintext in pieces of 65,536 bytes, each sealed with the file's
//      bytes 0-27 as additional data (17 bytes more on disk). The last piece is shorter
//      (0 bytes when the length is a multiple of 65,536) and tagged final; nothing
//      follows it.
// The reader also takes a full-size final chunk, so a writer that does not add the
// empty piece is read too.
#include <array>
#include <cstddef>
#include <cstdint>

#include "crypt/Sodium.h"

inline constexpr char kXc01Magic[4] = { 'X', 'C', '0', '1' };
inline constexpr size_t kXc01ParamsSize = 28; // magic, limits and salt: the additional data
inline constexpr size_t kXc01HeaderSize = kXc01ParamsSize + kSecretStreamHeaderSize;
inline constexpr size_t kXc01ChunkSize = 65536;
inline constexpr size_t kXc01SealedChunkSize = kXc01ChunkSize + kSecretStreamOverhead;
inline constexpr uint32_t kXc01DefaultOps = 3;
inline constexpr uint32_t kXc01DefaultMemKiB = 65536;
// A file asking for more is damaged, not a reason to spend minutes or all memory.
inline constexpr uint32_t kXc01MaxOps = 100;
inline constexpr uint32_t kXc01MaxMemKiB = 4u * 1024 * 1024;

// The key derivation's parameters: what a password's check value keeps and every
// note under that password carries.
struct Xc01Params
{
    uint32_t opsLimit = kXc01DefaultOps;
    uint32_t memLimitKiB = kXc01DefaultMemKiB;
    std::array<uint8_t, kSodiumSaltSize> salt {};

    bool operator==(const Xc01Params&) const = default;
};

// Default limits and a fresh random salt.
[[nodiscard]] Xc01Params NewXc01Params();

// True when the bytes start with "XC01".
[[nodiscard]] bool HasXc01Magic(const void* bytes, size_t size);
// Reads bytes 0-27; false (ERROR_INVALID_DATA) for another magic, fewer bytes, or
// limits outside what Argon2id takes or above the maximums.
[[nodiscard]] bool ReadXc01Params(const uint8_t* bytes, size_t size, Xc01Params& out);
// Writes bytes 0-27.
void WriteXc01Params(const Xc01Params& params, uint8_t* out);

// The file size of an L-byte plaintext: 52 + L + 17 per chunk.
[[nodiscard]] uint64_t Xc01ImageSize(uint64_t plainLength);
// The plaintext length a file of `fileSize` bytes holds; false (ERROR_INVALID_DATA)
// when no sequence of chunks has that size.
[[nodiscard]] bool Xc01PlainLength(uint64_t fileSize, uint64_t* plainLength);
