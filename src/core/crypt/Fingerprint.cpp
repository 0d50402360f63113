// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/Fingerprint.h"

#include <cstring>

#include "crypt/CryptManager.h"
#include "crypt/Gcrypt.h"
#include "platform/LastError.h"
#include "platform/Security.h"

namespace {

// Derives and checks a salted value that stands for a password. ComputeCheck turns the salt into
// the check value through repeated encryption and MD5; MakeFingerprint stores it beside a new
// salt, and CheckFingerprint recomputes it from the stored salt and compares. On failure
// ComputeCheck leaves its output untouched, so callers must not read it then.
bool ComputeCheck(const uint8_t salt[16], std::string_view password, uint8_t out[16])
{
    CryptManager crypt;
    crypt.Init(password);
    uint8_t buffer[16];
    uint8_t digest[16];
    std::memcpy(buffer, salt, sizeof buffer);
    bool ok = true;
    for (int round = 0; ok && round < kFingerprintRounds; ++round) {
        // 16 bytes are two whole blocks, so Encrypt adds no padding and stays inside the buffer.
        ok = crypt.Encrypt(buffer, sizeof buffer);
        Md5Digest(buffer, sizeof buffer, digest);
        std::memcpy(buffer, digest, sizeof buffer);
    }
    if (ok)
        std::memcpy(out, buffer, sizeof buffer);
    SecureZero(buffer, sizeof buffer);
    SecureZero(digest, sizeof digest);
    return ok;
}

} // namespace

void ComputeFingerprintCheck(const uint8_t salt[16], std::string_view password, uint8_t out[16])
{
    if (!ComputeCheck(salt, password, out))
        std::memset(out, 0, 16);
}

bool MakeFingerprint(std::string_view password, FingerprintBytes& out)
{
    out.fill(0);
    uint8_t* salt = out.data() + kFingerprintSaltOffset;
    RandomNonce(salt, 16);
    if (!ComputeCheck(salt, password, out.data() + kFingerprintCheckOffset)) {
        out.fill(0);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // Completes the 33 bytes: version at 0, salt at 1 to 16, check value at 17 to 32.
    out[0] = kFingerprintVersion;
    return true;
}

bool CheckFingerprint(std::span<const uint8_t> fingerprint, std::string_view password)
{
    // The size is tested first, so an empty span is never indexed.
    if (fingerprint.size() != kFingerprintSize || fingerprint[0] != kFingerprintVersion) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    uint8_t check[16];
    if (!ComputeCheck(fingerprint.data() + kFingerprintSaltOffset, password, check))
        return false;
    // A plain mismatch returns false without setting an error here.
    bool same = std::memcmp(check, fingerprint.data() + kFingerprintCheckOffset, sizeof check) == 0;
    SecureZero(check, sizeof check);
    return same;
}

bool CheckFingerprint(std::span<const uint8_t> fingerprint, const char* password)
{
    // A null password counts as the empty one.
    return CheckFingerprint(fingerprint, std::string_view(password ? password : ""));
}
