// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one wrapper around libgcrypt: a Blowfish cipher handle (each block on its own, or
// chained in CBC mode from a given chaining value), the MD5 digest and the nonce
// generator. Nothing else in the
// program calls libgcrypt. The handle and its key schedule live in libgcrypt's secure
// memory where it can be locked, and are wiped when the handle is closed.
#include <cstddef>
#include <cstdint>

struct gcry_cipher_handle;

inline constexpr size_t kBlowfishBlockSize = 8;
inline constexpr size_t kMd5Size = 16;

class GcryptBlowfish
{
public:
    GcryptBlowfish() = default;
    ~GcryptBlowfish();
    GcryptBlowfish(const GcryptBlowfish&) = delete;
    GcryptBlowfish& operator=(const GcryptBlowfish&) = delete;

    // Opens a fresh handle and runs the standard key schedule over 1..56 key bytes.
    // With `chain` (8 bytes), blocks are chained in CBC mode starting from it, and the
    // chain goes on from one call to the next. False (ERROR_INVALID_PARAMETER for a bad
    // key length, ERROR_NOT_ENOUGH_MEMORY when the handle cannot be made) leaves the
    // object closed.
    [[nodiscard]] bool SetKey(const void* key, size_t length, const uint8_t* chain = nullptr);
    [[nodiscard]] bool IsOpen() const { return m_handle != nullptr; }

    // In place, `blocks` whole 8-byte blocks, each on its own or chained (see SetKey).
    // The block is two big-endian 32-bit words, the order of the published test vectors.
    [[nodiscard]] bool EncryptBlocks(uint8_t* data, size_t blocks);
    [[nodiscard]] bool DecryptBlocks(uint8_t* data, size_t blocks);

    // Closes the handle (libgcrypt wipes the key schedule).
    void Close();

private:
    gcry_cipher_handle* m_handle = nullptr;
};

// The RFC 1321 digest of a whole buffer.
void Md5Digest(const void* data, size_t length, uint8_t out[kMd5Size]);

// The same digest over data that arrives in pieces.
class Md5Stream
{
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    // False (ERROR_NOT_ENOUGH_MEMORY) when the digest could not be started.
    [[nodiscard]] bool IsOpen() const { return m_handle != nullptr; }
    void Write(const void* data, size_t length);
    // The digest of everything written; the stream is finished.
    void Finish(uint8_t out[kMd5Size]);

private:
    struct gcry_md_handle* m_handle = nullptr;
};

// Unpredictable bytes for values that must differ between files (not for keys).
void RandomNonce(void* out, size_t length);
