// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one wrapper around libsodium: its start-up, guarded memory for keys and stream
// states, Argon2id, and the XChaCha20-Poly1305 secret stream. Nothing else in the
// program calls libsodium.
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t kSodiumKeySize = 32;
inline constexpr size_t kSodiumSaltSize = 16;
inline constexpr size_t kSecretStreamHeaderSize = 24;
inline constexpr size_t kSecretStreamOverhead = 17; // tag byte + Poly1305 MAC
inline constexpr uint8_t kSecretStreamTagMessage = 0;
inline constexpr uint8_t kSecretStreamTagFinal = 3;
// What libsodium's Argon2id takes at least.
inline constexpr uint32_t kArgon2idMinOps = 1;
inline constexpr uint32_t kArgon2idMinMemKiB = 8;

// sodium_init: both programs call it once at start, before any thread; later calls
// are cheap. False when the library cannot start (no random source).
[[nodiscard]] bool StartSodium();

// Bytes from sodium_malloc: their own pages between guard pages, locked where the
// limit allows, wiped by sodium_free. Throws std::bad_alloc when memory runs out.
class GuardedBytes
{
public:
    explicit GuardedBytes(size_t size);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    [[nodiscard]] uint8_t* Data() { return m_data; }
    [[nodiscard]] const uint8_t* Data() const { return m_data; }
    [[nodiscard]] size_t Size() const { return m_size; }
    // Constant-time comparison with `other` (false when the sizes differ).
    [[nodiscard]] bool Equals(const void* other, size_t size) const;

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// crypto_pwhash with Argon2id 1.3 into the 32-byte `key`. False (ERROR_INVALID_DATA)
// for limits libsodium refuses, ERROR_NOT_ENOUGH_MEMORY when the memory is not there.
[[nodiscard]] bool DeriveArgon2idKey(std::string_view password, const uint8_t* salt,
    uint32_t opsLimit, uint32_t memLimitKiB, GuardedBytes& key);

// One direction of a crypto_secretstream_xchacha20poly1305 stream; the state lives in
// guarded memory.
class SecretStream
{
public:
    SecretStream(); // throws std::bad_alloc
    ~SecretStream();
    SecretStream(const SecretStream&) = delete;
    SecretStream& operator=(const SecretStream&) = delete;

    // A fresh stream for writing; writes its 24-byte header.
    void StartPush(const GuardedBytes& key, uint8_t* header);
    // Seals `size` bytes into `out` (size + 17 bytes) with the additional data.
    void Push(const uint8_t* in, size_t size, const uint8_t* ad, size_t adSize, uint8_t tag,
        uint8_t* out);

    // A stream for reading from its header; false for a header the key refuses.
    [[nodiscard]] bool StartPull(const GuardedBytes& key, const uint8_t* header);
    // Opens a sealed chunk of `size` (>= 17) bytes into `out` (size - 17 bytes); false
    // when it does not authenticate. `tag` receives its tag.
    [[nodiscard]] bool Pull(const uint8_t* in, size_t size, const uint8_t* ad, size_t adSize,
        uint8_t* out, uint8_t* tag);

private:
    GuardedBytes m_state;
};

// Unpredictable bytes for salts (randombytes_buf).
void SodiumRandom(void* out, size_t size);

// BLAKE2b (crypto_generichash) of `message` keyed with `key`, 32 bytes into `out`.
void KeyedHash(const GuardedBytes& key, const void* message, size_t size, uint8_t* out);
// Constant-time comparison of two buffers of `size` bytes (sodium_memcmp).
[[nodiscard]] bool SameBytes(const void* a, const void* b, size_t size);
