// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/Fingerprint.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/LastError.h"
#include "support/PrintRow.h"

namespace {

// The check value of "secret" for the salt 00 01 .. 0F, computed with OpenSSL's bf-cbc
// and MD5 from the documented 64-round recipe.
const uint8_t kSecretCheck[16] = { 0x88, 0x84, 0xE5, 0x08, 0x95, 0xCF, 0xA2, 0xC2, 0x5E, 0xED, 0x1E,
    0xD4, 0xA8, 0x80, 0xC7, 0x0D };

// Lays out a version byte, the salt 00 to 0F and the stored check value; bytes outside these
// fields stay zero. The salt has to be the one kSecretCheck was computed for, otherwise even
// "secret" would be refused. Tests change one part of the result at a time, so a refusal can be
// traced to that part.
std::array<uint8_t, kFingerprintSize> Registered(uint8_t version = kFingerprintVersion)
{
    std::array<uint8_t, kFingerprintSize> fingerprint {};
    fingerprint[0] = version;
    for (uint8_t i = 0; i < 16; ++i)
        fingerprint[kFingerprintSaltOffset + i] = i;
    std::memcpy(fingerprint.data() + kFingerprintCheckOffset, kSecretCheck, 16);
    return fingerprint;
}

class FingerprintTest : public ::testing::Test
{
};

TEST_F(FingerprintTest, ComputeFingerprintCheck_MatchesAnIndependentComputation)
{
    auto fingerprint = Registered();
    uint8_t check[16];
    // Only the salt is passed in, not the check value already stored in the array, so the result
    // can't simply be copied from there.
    ComputeFingerprintCheck(fingerprint.data() + kFingerprintSaltOffset, "secret", check);
    EXPECT_EQ(std::memcmp(check, kSecretCheck, 16), 0);
}

TEST_F(FingerprintTest, CheckFingerprint_AcceptsTheRegisteredPassword)
{
    EXPECT_TRUE(CheckFingerprint(Registered(), "secret"));
}

struct MismatchRow
{
    const char* name;
    const char* password;
};
VELLU_PRINTABLE_ROW(MismatchRow)

class FingerprintMismatchTest : public FingerprintTest,
                                public ::testing::WithParamInterface<MismatchRow>
{
};

TEST_P(FingerprintMismatchTest, CheckFingerprint_RefusesAnotherPassword)
{
    EXPECT_FALSE(CheckFingerprint(Registered(), GetParam().password));
}

// Each row is a near miss of "secret": case, a trailing space, a missing last letter, nothing at
// all. The space row would pass if the password were trimmed.
const MismatchRow kMismatches[] = {
    { "OtherCase", "Secret" },
    { "Longer", "secret " },
    { "Shorter", "secre" },
    { "Empty", "" },
};
INSTANTIATE_TEST_SUITE_P(Passwords, FingerprintMismatchTest, ::testing::ValuesIn(kMismatches),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FingerprintTest, CheckFingerprint_ChangedSaltNoLongerMatches)
{
    auto fingerprint = Registered();
    // Turns the last salt byte from 0F into 8F, which shows that the salt counts up to its final
    // byte and highest bit.
    fingerprint[kFingerprintSaltOffset + 15] ^= 0x80;
    EXPECT_FALSE(CheckFingerprint(fingerprint, "secret"));
}

TEST_F(FingerprintTest, CheckFingerprint_OtherVersionNeverMatches)
{
    for (uint8_t version : { uint8_t(0), uint8_t(2), uint8_t(0xFF) }) {
        // Reset in each round, so the error seen below comes from this call and not from the round
        // before.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CheckFingerprint(Registered(version), "secret")) << int(version);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << int(version);
    }
}

TEST_F(FingerprintTest, CheckFingerprint_WrongSizeIsInvalidData)
{
    auto fingerprint = Registered();
    SetLastError(ERROR_SUCCESS);
    // One version byte, 16 salt bytes and 16 check bytes need at least 33, so a 32-byte view can't
    // hold a whole fingerprint.
    EXPECT_FALSE(CheckFingerprint(std::span<const uint8_t>(fingerprint.data(), 32), "secret"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

} // namespace
