#include "crypt/CryptManager.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "crypt/Gcrypt.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Ports.h"
#include "platform/Security.h"

namespace {

constexpr size_t kBlock = kBlowfishBlockSize;
// Ciphertext is copied aside in slices of this many bytes while a slice is decrypted
// in one libgcrypt call; the copy holds no secret.
constexpr size_t kDecryptSlice = 4096;
// The length field is a signed 32-bit number.
constexpr uint64_t kMaxPlainLength = uint64_t(std::numeric_limits<int32_t>::max());

inline void XorBlock(uint8_t* target, const uint8_t* with)
{
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, target, kBlock);
    std::memcpy(&b, with, kBlock);
    a ^= b;
    std::memcpy(target, &a, kBlock);
}

uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Checks the 8-byte header of a file of `fileSize` bytes; the plaintext length on
// success. Everything the reader relies on is checked here, before any decryption: the
// magic, a whole 32-byte minimum, and a length field whose padded region lies inside
// the file.
bool CheckHeader(const uint8_t* header, size_t headerBytes, uint64_t fileSize, size_t* plainLength)
{
    if (headerBytes < sizeof kCipherMagic
        || std::memcmp(header, kCipherMagic, sizeof kCipherMagic) != 0
        || fileSize < kCipherMinFileSize || headerBytes < kCipherHeaderSize) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    int32_t length = int32_t(ReadLe32(header + 4));
    if (length < 0 || CipherImageSize(uint64_t(length)) > fileSize) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    *plainLength = size_t(length);
    return true;
}

// Reads exactly `size` bytes; a file that ends early is damaged (ERROR_INVALID_DATA).
bool ReadExactly(const FileHandle& file, uint8_t* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        uint32_t want = uint32_t(std::min<size_t>(size - done, 1u << 30));
        uint32_t got = 0;
        if (!ReadFile(file, buffer + done, want, &got))
            return false;
        if (got == 0) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        done += got;
    }
    return true;
}

std::u16string WriteFailedText(ErrorCode code)
{
    std::u16string text = u"CryptManager::EncryptAndStore write failed ";
    for (char c : std::to_string(int32_t(code)))
        text.push_back(char16_t(c));
    return text;
}

} // namespace

CryptManager::CryptManager() = default;

CryptManager::~CryptManager()
{
    SecureZero(m_key.data(), m_key.size());
}

bool CryptManager::Init(std::string_view password)
{
    size_t end = password.find('\0');
    if (end != std::string_view::npos)
        password = password.substr(0, end);
    Md5Digest(password.data(), password.size(), m_key.data());
    return true;
}

bool CryptManager::Init(const char* password)
{
    return Init(std::string_view(password ? password : ""));
}

bool CryptManager::StartChain(size_t length, uint8_t* chain)
{
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_context.reset();
    try {
        m_context = std::make_unique<GcryptBlowfish>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!m_context->SetKey(m_key.data(), m_key.size())) {
        m_context.reset();
        return false;
    }
    std::memcpy(chain, kInitialChain, kBlock);
    return true;
}

bool CryptManager::Encrypt(uint8_t* buffer, size_t length)
{
    uint8_t chain[kBlock];
    if (!StartChain(length, chain))
        return false;
    // All blocks but the last are whole; the last holds 1 to 8 bytes of the text.
    size_t whole = (length - 1) / kBlock;
    uint8_t* block = buffer;
    for (size_t i = 0; i < whole; ++i, block += kBlock) {
        XorBlock(block, chain);
        if (!m_context->EncryptBlocks(block, 1))
            return false;
        std::memcpy(chain, block, kBlock);
    }
    // Positions past the end count as zero bytes, whatever the buffer holds there.
    size_t rest = length - whole * kBlock;
    for (size_t i = 0; i < rest; ++i)
        chain[i] ^= block[i];
    if (!m_context->EncryptBlocks(chain, 1))
        return false;
    std::memcpy(block, chain, kBlock);
    return true;
}

bool CryptManager::Decrypt(uint8_t* buffer, size_t length)
{
    uint8_t chain[kBlock];
    if (!StartChain(length, chain))
        return false;
    uint8_t saved[kDecryptSlice];
    size_t remaining = length / kBlock * kBlock;
    uint8_t* slice = buffer;
    while (remaining > 0) {
        size_t bytes = std::min(remaining, kDecryptSlice);
        std::memcpy(saved, slice, bytes);
        if (!m_context->DecryptBlocks(slice, bytes / kBlock))
            return false;
        XorBlock(slice, chain);
        for (size_t at = kBlock; at < bytes; at += kBlock)
            XorBlock(slice + at, saved + at - kBlock);
        std::memcpy(chain, saved + bytes - kBlock, kBlock);
        slice += bytes;
        remaining -= bytes;
    }
    return true;
}

SecureAString CryptManager::EncryptBuffer(std::string_view plaintext)
{
    if (plaintext.size() > kMaxPlainLength) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
    SecureAString image;
    try {
        image.Resize(size_t(CipherImageSize(plaintext.size())));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
    auto* bytes = reinterpret_cast<uint8_t*>(image.Data());
    std::memcpy(bytes, kCipherMagic, sizeof kCipherMagic);
    WriteLe32(bytes + 4, uint32_t(plaintext.size()));
    RandomNonce(bytes + 8, 8);
    Md5Digest(plaintext.data(), plaintext.size(), bytes + 16);
    if (!plaintext.empty())
        std::memcpy(bytes + 32, plaintext.data(), plaintext.size());
    if (!Encrypt(bytes + kCipherHeaderSize, plaintext.size() + kCipherPrefixSize)) {
        image.Clear();
        return {};
    }
    return image;
}

bool CryptManager::EncryptAndStore(std::string_view plaintext, std::u16string_view fullPath)
{
    SecureAString image = EncryptBuffer(plaintext);
    if (image.IsNull())
        return false;
    FileHandle file = OpenFile(fullPath, GENERIC_WRITE, 0, OPEN_ALWAYS);
    if (!file.IsValid())
        return false;
    if (!WriteFile(file, image.Data(), uint32_t(image.Length()))) {
        ErrorCode code = GetLastError();
        ShowMessageBox(nullptr, WriteFailedText(code), u"DEBUG", MB_OK);
        SetLastError(code);
        return false;
    }
    if (!SetEndOfFile(file) || !FlushFile(file))
        return false;
    file.Close();
    return true;
}

SecureAString CryptManager::LoadAndDecrypt(std::u16string_view fullPath)
{
    FileHandle file = OpenFile(fullPath, GENERIC_READ, 0, OPEN_EXISTING);
    if (!file.IsValid())
        return {};
    uint64_t fileSize = 0;
    if (!GetFileSize(file, &fileSize))
        return {};
    uint8_t header[kCipherHeaderSize] = {};
    size_t headerBytes = size_t(std::min<uint64_t>(fileSize, kCipherHeaderSize));
    if (!ReadExactly(file, header, headerBytes))
        return {};
    size_t plainLength = 0;
    if (!CheckHeader(header, headerBytes, fileSize, &plainLength))
        return {};
    // Only the encrypted region is read; whatever follows it is ignored.
    size_t regionSize = size_t(CipherImageSize(plainLength)) - kCipherHeaderSize;
    SecureAString work;
    try {
        work.Resize(regionSize);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
    if (!ReadExactly(file, reinterpret_cast<uint8_t*>(work.Data()), regionSize))
        return {};
    file.Close();
    return DecryptRegion(work, plainLength);
}

SecureAString CryptManager::DecryptImage(const void* image, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(image);
    size_t plainLength = 0;
    if (!CheckHeader(bytes, std::min(size, kCipherHeaderSize), size, &plainLength))
        return {};
    size_t regionSize = size_t(CipherImageSize(plainLength)) - kCipherHeaderSize;
    SecureAString work;
    try {
        work.Assign(
            std::string_view(reinterpret_cast<const char*>(bytes) + kCipherHeaderSize, regionSize));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
    return DecryptRegion(work, plainLength);
}

SecureAString CryptManager::DecryptRegion(SecureAString& work, size_t plainLength)
{
    auto* region = reinterpret_cast<uint8_t*>(work.Data());
    if (!Decrypt(region, work.Length())) {
        work.Clear();
        return {};
    }
    uint8_t digest[kMd5Size];
    Md5Digest(region + kCipherPrefixSize, plainLength, digest);
    // Only the digest tells a wrong password; the random bytes are never checked.
    bool same = std::memcmp(digest, region + 8, kMd5Size) == 0;
    SecureZero(digest, sizeof digest);
    if (!same) {
        work.Clear();
        SetLastError(ERROR_INVALID_PASSWORD);
        return {};
    }
    // The plaintext moves to the front of the same wiping buffer; what was behind it
    // is zeroed now rather than at release.
    std::memmove(region, region + kCipherPrefixSize, plainLength);
    SecureZero(region + plainLength, work.Length() - plainLength);
    work.Resize(plainLength);
    return std::move(work);
}
