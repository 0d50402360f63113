// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check value of a password for XC01 ("FingerPrintXC01", 60 bytes): "XC01", the
// Argon2id limits and the salt every note under that password carries (laid out as a
// note's bytes 0-27), then a keyed BLAKE2b of a fixed text under the derived key.
// Testing a guess against it costs one Argon2id derivation with those limits, as
// testing it against a note does; checking the right password costs nothing more
// than opening the first note, since both use the key cache.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "crypt/Xc01Format.h"

class KeyCache;

inline constexpr size_t kXc01CheckSize = kXc01ParamsSize + 32;
using Xc01CheckBytes = std::array<uint8_t, kXc01CheckSize>;

// The check value of `password` (UTF-8) under `params`; false with the derivation's
// last error.
[[nodiscard]] bool MakeXc01Check(
    std::string_view password, const Xc01Params& params, KeyCache& keys, Xc01CheckBytes& out);
// The salt and limits a check value names; false (ERROR_INVALID_DATA) when it is not one.
[[nodiscard]] bool ReadXc01CheckParams(std::span<const uint8_t> check, Xc01Params& out);
// True when `check` is the check value of `password` (UTF-8). False when it is not, or
// with ERROR_INVALID_DATA when `check` is not a check value.
[[nodiscard]] bool CheckXc01Password(
    std::span<const uint8_t> check, std::string_view password, KeyCache& keys);
