// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/CryptManager.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "crypt/Gcrypt.h"
#include "crypt/LittleEndian.h"
#include "messages/MessageIds.h"
#include "messages/Notice.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Ports.h"
#include "platform/Security.h"

namespace {

constexpr size_t kBlock = kBlowfishBlockSize;
// The region is decrypted and its digest taken a slice of this many bytes at a time,
// while the slice is in the cache.
constexpr size_t kDecryptSlice = 1 << 20;
// A note is encrypted to its file in pieces of this size (a multiple of the block).
constexpr size_t kStoreChunk = 1 << 20;
// The length field is a signed 32-bit number.
constexpr uint64_t kMaxPlainLength = uint64_t(std::numeric_limits<int32_t>::max());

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

// The system's words for a failed write ("No space left on device"), else its code.
std::u16string WriteFailedReason(ErrorCode code)
{
    std::string reason
        = ErrnoFromError(code) != 0 ? ErrorReason(code) : std::to_string(int32_t(code));
    // The C library's words are ASCII.
    return std::u16string(reason.begin(), reason.end());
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

bool CryptManager::StartChain(size_t length)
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
    // The library chains the blocks (CBC) from the fixed initial value.
    if (!m_context->SetKey(m_key.data(), m_key.size(), kInitialChain)) {
        m_context.reset();
        return false;
    }
    return true;
}

bool CryptManager::Encrypt(uint8_t* buffer, size_t length)
{
    if (!StartChain(length))
        return false;
    // Positions past the end count as zero bytes, whatever the buffer holds there.
    size_t rounded = (length + kBlock - 1) / kBlock * kBlock;
    std::memset(buffer + length, 0, rounded - length);
    return m_context->EncryptBlocks(buffer, rounded / kBlock);
}

bool CryptManager::Decrypt(uint8_t* buffer, size_t length)
{
    if (!StartChain(length))
        return false;
    return m_context->DecryptBlocks(buffer, length / kBlock);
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
    if (plaintext.size() > kMaxPlainLength) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The image goes out in fixed chunks encrypted one after the other (the chain runs
    // on), so no second copy of a large note is ever held: the header, then the random
    // bytes, the digest, the text and the zero padding.
    uint8_t header[kCipherHeaderSize + kCipherPrefixSize];
    std::memcpy(header, kCipherMagic, sizeof kCipherMagic);
    WriteLe32(header + 4, uint32_t(plaintext.size()));
    RandomNonce(header + 8, 8);
    Md5Digest(plaintext.data(), plaintext.size(), header + 16);
    const size_t regionSize = size_t(CipherImageSize(plaintext.size())) - kCipherHeaderSize;

    SecureAString chunk;
    try {
        chunk.Resize(std::min(regionSize, kStoreChunk));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!StartChain(regionSize))
        return false;
    FileHandle file = OpenFile(fullPath, GENERIC_WRITE, 0, OPEN_ALWAYS);
    if (!file.IsValid())
        return false;
    auto writeFailed = [] {
        ErrorCode code = GetLastError();
        PostNotice(Notice {
            kMsgEncryptedWriteFailed, 0, WriteFailedReason(code), u"ERROR", MB_OK | MB_ICONERROR });
        SetLastError(code);
        return false;
    };
    if (!WriteFile(file, header, uint32_t(kCipherHeaderSize)))
        return writeFailed();
    auto* buffer = reinterpret_cast<uint8_t*>(chunk.Data());
    size_t done = 0; // bytes of the region written
    while (done < regionSize) {
        size_t size = std::min(regionSize - done, chunk.Length());
        // Region byte r is prefix[r] for r < 24, else plaintext[r - 24], else padding.
        size_t filled = 0;
        if (done < kCipherPrefixSize) {
            filled = std::min(size, kCipherPrefixSize - done);
            std::memcpy(buffer, header + kCipherHeaderSize + done, filled);
        }
        size_t textAt = done + filled - kCipherPrefixSize;
        if (filled < size && textAt < plaintext.size()) {
            size_t count = std::min(size - filled, plaintext.size() - textAt);
            std::memcpy(buffer + filled, plaintext.data() + textAt, count);
            filled += count;
        }
        std::memset(buffer + filled, 0, size - filled);
        if (!m_context->EncryptBlocks(buffer, size / kBlock))
            return false;
        if (!WriteFile(file, buffer, uint32_t(size)))
            return writeFailed();
        done += size;
        // The disk works while the next chunk is encrypted; the flush waits for less.
        StartWriteBack(file);
    }
    SecureZero(header + 16, kMd5Size);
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
    Md5Stream md5;
    if (!md5.IsOpen() || !StartChain(work.Length())) {
        work.Clear();
        return {};
    }
    // The digest is taken as the slices come out of the cipher.
    const size_t wholeBytes = work.Length() / kBlock * kBlock;
    const size_t textEnd = kCipherPrefixSize + plainLength;
    for (size_t at = 0; at < wholeBytes; at += kDecryptSlice) {
        size_t size = std::min(kDecryptSlice, wholeBytes - at);
        if (!m_context->DecryptBlocks(region + at, size / kBlock)) {
            work.Clear();
            return {};
        }
        size_t from = std::max(at, kCipherPrefixSize);
        size_t to = std::min(at + size, textEnd);
        if (from < to)
            md5.Write(region + from, to - from);
    }
    uint8_t digest[kMd5Size];
    md5.Finish(digest);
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
