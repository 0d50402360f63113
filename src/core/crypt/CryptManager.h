// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "BF01" cipher file and the cipher behind it: Blowfish with a 16-byte key (the MD5
// digest of the password), CBC chaining from the fixed value "KVETRAZO", and an MD5 check
// of the plaintext that tells a wrong password.
//
// File layout (offsets in bytes, L = plaintext length):
//   0  "BF01"                      in clear
//   4  L, int32 little-endian      in clear
//   8  8 random bytes              encrypted from here to the end
//   16 MD5 of the plaintext
//   32 the plaintext, then 0..7 zero bytes up to a whole block
// Bytes after the encrypted region are ignored by the reader.
//
// A CryptManager is made for one operation: Init with the password, one call, destroy
// (which wipes the key). Failures leave the last error: the file system's code,
// ERROR_INVALID_DATA for a file that is not a whole "BF01" image, ERROR_INVALID_PASSWORD
// for a digest mismatch (wrong password or damaged file), ERROR_NOT_ENOUGH_MEMORY.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/SecureString.h"

class GcryptBlowfish;

inline constexpr char kCipherMagic[4] = { 'B', 'F', '0', '1' };
inline constexpr uint8_t kInitialChain[8] = { 'K', 'V', 'E', 'T', 'R', 'A', 'Z', 'O' };
inline constexpr size_t kCipherHeaderSize = 8; // magic + length field
inline constexpr size_t kCipherPrefixSize = 24; // random bytes + digest
inline constexpr size_t kCipherMinFileSize = 32; // the image of an empty note

// 8 + 8 * ceil((L + 24) / 8): the size of the file image of an L-byte plaintext.
[[nodiscard]] constexpr uint64_t CipherImageSize(uint64_t plainLength)
{
    return kCipherHeaderSize + (plainLength + kCipherPrefixSize + 7) / 8 * 8;
}

class CryptManager
{
public:
    CryptManager();
    ~CryptManager();
    CryptManager(const CryptManager&) = delete;
    CryptManager& operator=(const CryptManager&) = delete;

    // Key := MD5 of the password bytes (up to a NUL, if any). Always succeeds.
    bool Init(std::string_view password);
    bool Init(const char* password);

    // Encrypts `length` bytes in place as one CBC chain, the last block zero-padded:
    // the buffer must hold the length rounded up to a multiple of 8. False when
    // length is 0 (ERROR_INVALID_PARAMETER).
    [[nodiscard]] bool Encrypt(uint8_t* buffer, size_t length);
    // Decrypts the floor(length / 8) whole blocks in place as one CBC chain; a length
    // below 8 changes nothing and succeeds. False when length is 0.
    [[nodiscard]] bool Decrypt(uint8_t* buffer, size_t length);

    // The complete file image of `plaintext`. Null holder on failure.
    [[nodiscard]] SecureAString EncryptBuffer(std::string_view plaintext);
    // Writes the image as the whole content of `fullPath` (created when missing). A
    // failed write keeps its error and posts the notice kMsgEncryptedWriteFailed with
    // the system's reason for the front end.
    [[nodiscard]] bool EncryptAndStore(std::string_view plaintext, std::u16string_view fullPath);

    // Reads and checks a "BF01" file; the plaintext (Length() = L, NUL after it), or a
    // null holder on failure.
    [[nodiscard]] SecureAString LoadAndDecrypt(std::u16string_view fullPath);
    // The same check on a file image already in memory (what LoadAndDecrypt reads).
    [[nodiscard]] SecureAString DecryptImage(const void* image, size_t size);

private:
    // Starts a pass over `length` bytes: a fresh cipher context chaining from the
    // initial value. An empty buffer is ERROR_INVALID_PARAMETER.
    [[nodiscard]] bool StartChain(size_t length);
    // Decrypts the region after the header in place and checks its digest; the
    // plaintext (moved to the front of the same buffer) or a null holder.
    [[nodiscard]] SecureAString DecryptRegion(SecureAString& work, size_t plainLength);

    std::unique_ptr<GcryptBlowfish> m_context;
    std::array<uint8_t, 16> m_key {};
};

// The four published Blowfish checks. Null when all pass, else the failure text of the
// first failing check ("Blowfish selftest failed (n).").
[[nodiscard]] const char16_t* BlowfishSelfTest();
