// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "crypt/CryptManager.h"
#include "crypt/Gcrypt.h"

namespace {

// Checks GcryptBlowfish against known answers. Each vector's plaintext is encrypted in place and
// compared, then the same block is decrypted and compared with the plaintext. The first failing
// step ends the run with that vector's own text, so the order of the table decides which failure
// is reported.
struct SelfTestVector
{
    const char* key;
    size_t keyLength;
    uint8_t plain[8];
    uint8_t cipher[8];
    const char16_t* encryptFailure;
    const char16_t* decryptFailure;
};

const SelfTestVector kVectors[] = {
    { "abcdefghijklmnopqrstuvwxyz", 26, { 'B', 'L', 'O', 'W', 'F', 'I', 'S', 'H' },
        { 0x32, 0x4E, 0xD0, 0xFE, 0xF4, 0x13, 0xA2, 0x03 }, u"Blowfish selftest failed (1).",
        u"Blowfish selftest failed (2)." },
    { "\x41\x79\x6E\xA0\x52\x61\x6E\xE4", 8, { 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10 },
        { 0xE1, 0x13, 0xF4, 0x10, 0x2C, 0xFC, 0xCE, 0x43 }, u"Blowfish selftest failed (3).",
        u"Blowfish selftest failed (4)." },
};

} // namespace

const char16_t* BlowfishSelfTest()
{
    for (const SelfTestVector& v : kVectors) {
        // A fresh cipher for each vector, so no key carries over from the one before.
        GcryptBlowfish cipher;
        uint8_t block[8];
        std::memcpy(block, v.plain, sizeof block);
        // A refused key is reported with the encryption text too.
        if (!cipher.SetKey(v.key, v.keyLength) || !cipher.EncryptBlocks(block, 1)
            || std::memcmp(block, v.cipher, sizeof block) != 0)
            return v.encryptFailure;
        // The block holds the verified ciphertext here.
        if (!cipher.DecryptBlocks(block, 1) || std::memcmp(block, v.plain, sizeof block) != 0)
            return v.decryptFailure;
    }
    return nullptr;
}
