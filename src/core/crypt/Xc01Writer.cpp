// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/Xc01Writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "crypt/KeyCache.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace {

// Encrypts a text into the XC01 layout, either straight to a file or into one buffer in memory.
// Both paths start a ChunkSealer, which gets the key from the cache and fills the header, then
// have it seal chunks 0, 1, 2 and on up to ChunkCount. The secret stream carries its state from
// chunk to chunk, so the order is fixed and each image gets its own sealer. Batches of 16 sealed
// chunks keep the file path's buffer near 1 MiB.
constexpr size_t kChunksPerWrite = 16;

// Seals the plaintext chunk after chunk; the caller takes the bytes where it wants.
class ChunkSealer
{
public:
    // Derives (or finds) the key and writes the 52-byte header.
    bool Start(std::string_view password, const Xc01Params& params, KeyCache& keys, uint8_t* header)
    {
        std::shared_ptr<const GuardedBytes> key = keys.KeyFor(password, params);
        if (!key)
            return false;
        try {
            m_stream = std::make_unique<SecretStream>();
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        // The parameters must be in the header before the copy below: these 28 bytes are the
        // additional data of each chunk, so a file whose copy of them was altered no longer opens.
        WriteXc01Params(params, header);
        std::memcpy(m_ad, header, kXc01ParamsSize);
        m_stream->StartPush(*key, header + kXc01ParamsSize);
        return true;
    }

    // Seals chunk `index` of `plaintext` into `out`; its sealed size.
    size_t Seal(std::string_view plaintext, uint64_t index, uint8_t* out)
    {
        // `index` must be below ChunkCount, or the subtraction in the next line wraps. For 70,000
        // bytes, chunk 0 takes 65,536 and chunk 1 the remaining 4,464.
        const uint64_t from = index * kXc01ChunkSize;
        const size_t size = size_t(std::min<uint64_t>(plaintext.size() - from, kXc01ChunkSize));
        // Full chunks are messages; the shorter (maybe empty) one that ends the text is final.
        const bool last = size < kXc01ChunkSize;
        m_stream->Push(reinterpret_cast<const uint8_t*>(plaintext.data()) + from, size, m_ad,
            sizeof m_ad, last ? kSecretStreamTagFinal : kSecretStreamTagMessage, out);
        return size + kSecretStreamOverhead;
    }

private:
    std::unique_ptr<SecretStream> m_stream;
    uint8_t m_ad[kXc01ParamsSize] {};
};

uint64_t ChunkCount(size_t plainLength)
{
    // Must agree with the count in Xc01ImageSize, which sizes the buffer EncryptXc01Image fills.
    return plainLength / kXc01ChunkSize + 1;
}

} // namespace

bool StoreXc01File(std::string_view plaintext, std::u16string_view fullPath,
    std::string_view password, const Xc01Params& params, KeyCache& keys)
{
    uint8_t header[kXc01HeaderSize];
    ChunkSealer sealer;
    // Key and buffer are obtained before the file is opened, so a failed derivation or lack of
    // memory leaves an existing file untouched.
    if (!sealer.Start(password, params, keys, header))
        return false;
    const uint64_t chunks = ChunkCount(plaintext.size());
    std::vector<uint8_t> batch;
    try {
        batch.resize(size_t(std::min<uint64_t>(chunks, kChunksPerWrite)) * kXc01SealedChunkSize);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    FileHandle file = OpenFile(fullPath, GENERIC_WRITE, 0, OPEN_ALWAYS);
    if (!file.IsValid())
        return false;
    if (!WriteFile(file, header, uint32_t(sizeof header)))
        return false;
    for (uint64_t index = 0; index < chunks;) {
        size_t filled = 0;
        for (size_t n = 0; n < kChunksPerWrite && index < chunks; ++n, ++index)
            filled += sealer.Seal(plaintext, index, batch.data() + filled);
        if (!WriteFile(file, batch.data(), uint32_t(filled)))
            return false;
        // The disk works while the next chunks are sealed; the flush waits for less.
        StartWriteBack(file);
    }
    // OPEN_ALWAYS keeps the old content, so a longer earlier file is cut here; otherwise its rest
    // would follow the final chunk and the reader would refuse the file.
    if (!SetEndOfFile(file) || !FlushFile(file))
        return false;
    file.Close();
    return true;
}

SecureAString EncryptXc01Image(
    std::string_view plaintext, std::string_view password, const Xc01Params& params, KeyCache& keys)
{
    SecureAString image;
    try {
        image.Resize(size_t(Xc01ImageSize(plaintext.size())));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
    auto* bytes = reinterpret_cast<uint8_t*>(image.Data());
    ChunkSealer sealer;
    if (!sealer.Start(password, params, keys, bytes)) {
        image.Clear();
        return {};
    }
    // Ends at the image size: 70,000 bytes give 52 + 65,553 + 4,481 = 70,086.
    size_t at = kXc01HeaderSize;
    const uint64_t chunks = ChunkCount(plaintext.size());
    for (uint64_t index = 0; index < chunks; ++index)
        at += sealer.Seal(plaintext, index, bytes + at);
    return image;
}
