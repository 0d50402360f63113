// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/Sodium.h"

#include <sodium.h>

#include <new>

#include "platform/LastError.h"

// Puts libsodium behind the program's own types: guarded memory, Argon2id key derivation, the
// XChaCha20-Poly1305 secret stream, random bytes, a keyed hash and a constant-time comparison. A
// derived key is written into a GuardedBytes, which can then start a SecretStream, whose running
// state sits in guarded memory too. StartPush must come before Push and StartPull before Pull, and
// pieces must be pulled in the order they were pushed, since each one advances the state. The
// assertions stop the build if the program's constants differ from the library's.
static_assert(kSodiumKeySize == crypto_secretstream_xchacha20poly1305_KEYBYTES);
static_assert(kSodiumSaltSize == crypto_pwhash_SALTBYTES);
static_assert(kSecretStreamHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(kSecretStreamOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(kSecretStreamTagMessage == crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
static_assert(kSecretStreamTagFinal == crypto_secretstream_xchacha20poly1305_TAG_FINAL);

bool StartSodium()
{
    // sodium_init gives 0 the first time, 1 when already started and -1 on failure.
    return sodium_init() >= 0;
}

GuardedBytes::GuardedBytes(size_t size)
    : m_size(size)
{
    // sodium_malloc needs the library started; starting it twice is harmless.
    if (!StartSodium())
        throw std::bad_alloc();
    // An empty buffer still gets one byte, while m_size stays 0.
    m_data = static_cast<uint8_t*>(sodium_malloc(size == 0 ? 1 : size));
    if (!m_data)
        throw std::bad_alloc();
}

GuardedBytes::~GuardedBytes()
{
    sodium_free(m_data);
}

bool GuardedBytes::Equals(const void* other, size_t size) const
{
    // With size 0 the other pointer is not read, so it may be null.
    return size == m_size && (size == 0 || sodium_memcmp(m_data, other, size) == 0);
}

bool DeriveArgon2idKey(std::string_view password, const uint8_t* salt, uint32_t opsLimit,
    uint32_t memLimitKiB, GuardedBytes& key)
{
    // Widened before multiplying: 4194304 KiB times 1024 is 2^32, which would wrap to 0 in 32
    // bits.
    const uint64_t memBytes = uint64_t(memLimitKiB) * 1024;
    // Limits out of range are refused up front, so a failure of crypto_pwhash below can be
    // reported as lack of memory.
    if (key.Size() != kSodiumKeySize || opsLimit < crypto_pwhash_argon2id_OPSLIMIT_MIN
        || opsLimit > crypto_pwhash_argon2id_OPSLIMIT_MAX
        || memBytes < crypto_pwhash_argon2id_MEMLIMIT_MIN
        || memBytes > crypto_pwhash_argon2id_MEMLIMIT_MAX) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (crypto_pwhash(key.Data(), key.Size(), password.data(), password.size(), salt, opsLimit,
            size_t(memBytes), crypto_pwhash_ALG_ARGON2ID13)
        != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

SecretStream::SecretStream()
    : m_state(sizeof(crypto_secretstream_xchacha20poly1305_state))
{ }

SecretStream::~SecretStream() = default;

// Fills `header` with fresh random bytes; they must be kept with the stream, as StartPull needs
// them and the same key.
void SecretStream::StartPush(const GuardedBytes& key, uint8_t* header)
{
    auto* state = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(m_state.Data());
    crypto_secretstream_xchacha20poly1305_init_push(state, header, key.Data());
}

// `out` needs room for size + kSecretStreamOverhead bytes. `ad` is authenticated but not written
// there, so the reader has to supply the same bytes to Pull.
void SecretStream::Push(
    const uint8_t* in, size_t size, const uint8_t* ad, size_t adSize, uint8_t tag, uint8_t* out)
{
    auto* state = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(m_state.Data());
    crypto_secretstream_xchacha20poly1305_push(state, out, nullptr, in, size, ad, adSize, tag);
}

// A wrong key goes unnoticed here and shows when the first Pull fails.
bool SecretStream::StartPull(const GuardedBytes& key, const uint8_t* header)
{
    auto* state = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(m_state.Data());
    return crypto_secretstream_xchacha20poly1305_init_pull(state, header, key.Data()) == 0;
}

// True only if the piece is unchanged, in its place in the stream and paired with the same `ad`.
// The caller must look for kSecretStreamTagFinal in `tag` to tell a complete stream from one cut
// short between pieces.
bool SecretStream::Pull(
    const uint8_t* in, size_t size, const uint8_t* ad, size_t adSize, uint8_t* out, uint8_t* tag)
{
    // Even an empty message takes up the overhead; a shorter piece would make the plaintext length
    // negative.
    if (size < kSecretStreamOverhead)
        return false;
    auto* state = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(m_state.Data());
    return crypto_secretstream_xchacha20poly1305_pull(
               state, out, nullptr, tag, in, size, ad, adSize)
        == 0;
}

void SodiumRandom(void* out, size_t size)
{
    randombytes_buf(out, size);
}

// `out` must hold 32 bytes, whatever the message size.
void KeyedHash(const GuardedBytes& key, const void* message, size_t size, uint8_t* out)
{
    crypto_generichash(
        out, 32, static_cast<const unsigned char*>(message), size, key.Data(), key.Size());
}

bool SameBytes(const void* a, const void* b, size_t size)
{
    return sodium_memcmp(a, b, size) == 0;
}
