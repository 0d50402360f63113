// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The password's check value ("FingerPrint", 33 bytes): version 1, a 16-byte salt and
// the 16-byte check value. Registering or changing the password (PasswordChange.h) makes
// one; everything else only checks passwords against it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr size_t kFingerprintSize = 33;
inline constexpr uint8_t kFingerprintVersion = 1;
inline constexpr size_t kFingerprintSaltOffset = 1;
inline constexpr size_t kFingerprintCheckOffset = 17;
inline constexpr int kFingerprintRounds = 64;

// The check value: key = MD5(password); 64 times the 16-byte buffer (first the salt) is
// encrypted as one fresh CBC chain and replaced by the MD5 of the result. When the
// cipher cannot be set up (memory exhausted) `out` is all zeros.
void ComputeFingerprintCheck(const uint8_t salt[16], std::string_view password, uint8_t out[16]);

using FingerprintBytes = std::array<uint8_t, kFingerprintSize>;

// A new fingerprint of `password` with a fresh random salt. False (`out` all zeros) when
// the cipher cannot be set up (ERROR_NOT_ENOUGH_MEMORY).
[[nodiscard]] bool MakeFingerprint(std::string_view password, FingerprintBytes& out);

// True when the fingerprint's check value is the password's. False when they differ,
// and with ERROR_INVALID_DATA when the version is not 1 or the size is not 33 bytes.
[[nodiscard]] bool CheckFingerprint(
    std::span<const uint8_t> fingerprint, std::string_view password);
[[nodiscard]] bool CheckFingerprint(std::span<const uint8_t> fingerprint, const char* password);
