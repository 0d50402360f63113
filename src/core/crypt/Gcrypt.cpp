// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/Gcrypt.h"

#include <gcrypt.h>

#include <cstring>
#include <mutex>

#include "platform/LastError.h"
#include "platform/Security.h"

namespace {

constexpr size_t kSecureMemoryPool = 64 * 1024;

// libgcrypt wants one initialisation before first use; the key schedules go into its
// secure (locked) memory, which grows on demand instead of failing.
void InitializeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // If something else in the process has already initialised the library, its settings are
        // left alone. Otherwise the version check has to come first and INITIALIZATION_FINISHED
        // last, after secure memory is set up.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return;
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM_WARN);
        gcry_control(GCRYCTL_INIT_SECMEM, kSecureMemoryPool, 0);
        gcry_control(GCRYCTL_AUTO_EXPAND_SECMEM, kSecureMemoryPool, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

} // namespace

GcryptBlowfish::~GcryptBlowfish()
{
    Close();
}

void GcryptBlowfish::Close()
{
    if (m_handle) {
        gcry_cipher_close(m_handle);
        m_handle = nullptr;
    }
}

// A non-null `chain` selects CBC with that initial value, a null one ECB. The old handle is closed
// first and the new one stored only when every step has succeeded, so after a failure there is no
// key and the block calls return ERROR_INVALID_HANDLE.
bool GcryptBlowfish::SetKey(const void* key, size_t length, const uint8_t* chain)
{
    Close();
    // Blowfish keys have at most 448 bits, which is 56 bytes.
    if (length < 1 || length > 56) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    InitializeLibrary();
    gcry_cipher_hd_t handle = nullptr;
    const int mode = chain ? GCRY_CIPHER_MODE_CBC : GCRY_CIPHER_MODE_ECB;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_BLOWFISH, mode, GCRY_CIPHER_SECURE) != 0) {
        // Secure memory exhausted or unavailable: an ordinary handle still works, and
        // libgcrypt wipes it on close all the same.
        handle = nullptr;
        if (gcry_cipher_open(&handle, GCRY_CIPHER_BLOWFISH, mode, 0) != 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
    }
    // A key whose schedule repeats an S-box entry is "weak" to libgcrypt; files made
    // with such a password must still open.
    gcry_cipher_ctl(handle, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
    gcry_error_t err = gcry_cipher_setkey(handle, key, length);
    if (err != 0 && gcry_err_code(err) != GPG_ERR_WEAK_KEY) {
        gcry_cipher_close(handle);
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (chain && gcry_cipher_setiv(handle, chain, kBlowfishBlockSize) != 0) {
        gcry_cipher_close(handle);
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_handle = handle;
    return true;
}

// Works in place. In CBC mode the handle remembers the last cipher block, so consecutive calls
// continue one chain; CryptManager::EncryptAndStore relies on this to encrypt a note in pieces.
bool GcryptBlowfish::EncryptBlocks(uint8_t* data, size_t blocks)
{
    if (!m_handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (blocks == 0)
        return true;
    if (gcry_cipher_encrypt(m_handle, data, blocks * kBlowfishBlockSize, nullptr, 0) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    return true;
}

// Carries the chain across calls in the same way, which lets DecryptRegion work slice by slice.
bool GcryptBlowfish::DecryptBlocks(uint8_t* data, size_t blocks)
{
    if (!m_handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (blocks == 0)
        return true;
    if (gcry_cipher_decrypt(m_handle, data, blocks * kBlowfishBlockSize, nullptr, 0) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    return true;
}

void Md5Digest(const void* data, size_t length, uint8_t out[kMd5Size])
{
    InitializeLibrary();
    gcry_md_hash_buffer(GCRY_MD_MD5, out, data, length);
    // The one-shot hash keeps its context, with the password's bytes, on the stack.
    BurnStack();
}

Md5Stream::Md5Stream()
{
    InitializeLibrary();
    gcry_md_hd_t handle = nullptr;
    // The second open, without secure memory, is tried only if the first fails. If both fail the
    // handle stays null, which DecryptRegion tests through IsOpen before it starts.
    if (gcry_md_open(&handle, GCRY_MD_MD5, GCRY_MD_FLAG_SECURE) != 0
        && gcry_md_open(&handle, GCRY_MD_MD5, 0) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        handle = nullptr;
    }
    m_handle = handle;
}

Md5Stream::~Md5Stream()
{
    if (m_handle)
        gcry_md_close(m_handle);
}

void Md5Stream::Write(const void* data, size_t length)
{
    if (m_handle)
        gcry_md_write(m_handle, data, length);
    // The digest works on blocks of the text copied to the stack.
    BurnStack();
}

void Md5Stream::Finish(uint8_t out[kMd5Size])
{
    if (!m_handle)
        return;
    const unsigned char* digest = gcry_md_read(m_handle, GCRY_MD_MD5);
    if (digest)
        std::memcpy(out, digest, kMd5Size);
    gcry_md_close(m_handle);
    m_handle = nullptr;
    // The padded last block, with the text's tail, was built on the stack.
    BurnStack();
}

// Supplies the fingerprint's salt and the 8 bytes that lead a note's encrypted region. As the
// chain starts from a fixed value, those bytes are what makes two encryptions of the same text
// differ.
void RandomNonce(void* out, size_t length)
{
    InitializeLibrary();
    gcry_create_nonce(out, length);
}
