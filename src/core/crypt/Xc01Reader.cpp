// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/Xc01Reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "crypt/KeyCache.h"
#include "crypt/Xc01Format.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace {

// Sealed chunks read from the file at once: fewer system calls, a small buffer.
constexpr size_t kChunksPerRead = 16;

// Opens the chunks of one file in order. The chunk sizes follow from the file size:
// every chunk is full but the last, which alone may carry the final tag.
class ChunkOpener
{
public:
    // Checks the 52-byte header against the file size and starts the stream; the
    // plaintext length on success.
    bool Start(const uint8_t* header, uint64_t fileSize, std::string_view password, KeyCache& keys,
        uint64_t* plainLength)
    {
        Xc01Params params;
        if (fileSize < kXc01HeaderSize || !ReadXc01Params(header, kXc01HeaderSize, params)
            || !Xc01PlainLength(fileSize, plainLength))
            return false;
        m_body = fileSize - kXc01HeaderSize;
        std::memcpy(m_ad, header, kXc01ParamsSize);
        std::shared_ptr<const GuardedBytes> key = keys.KeyFor(password, params);
        if (!key)
            return false;
        try {
            m_stream = std::make_unique<SecretStream>();
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        if (!m_stream->StartPull(*key, header + kXc01ParamsSize)) {
            SetLastError(ERROR_INVALID_PASSWORD);
            return false;
        }
        return true;
    }

    // The sealed size of the next chunk (0 when all are open).
    [[nodiscard]] size_t NextSize() const
    {
        return size_t(std::min<uint64_t>(m_body - m_done, kXc01SealedChunkSize));
    }

    // Opens the next chunk (NextSize() bytes) into `out`.
    bool Open(const uint8_t* sealed, uint8_t* out)
    {
        const size_t size = NextSize();
        const bool last = m_done + size == m_body;
        uint8_t tag = 0;
        if (!m_stream->Pull(sealed, size, m_ad, sizeof m_ad, out, &tag)) {
            // Only the first chunk tells a wrong key; later ones are damage.
            SetLastError(m_done == 0 ? ERROR_INVALID_PASSWORD : ERROR_INVALID_DATA);
            return false;
        }
        if (tag != (last ? kSecretStreamTagFinal : kSecretStreamTagMessage)) {
            SecureZero(out, size - kSecretStreamOverhead);
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        m_done += size;
        return true;
    }

private:
    std::unique_ptr<SecretStream> m_stream;
    uint8_t m_ad[kXc01ParamsSize] {};
    uint64_t m_body = 0;
    uint64_t m_done = 0;
};

// The plaintext buffer for `plainLength` bytes; false when it cannot be had.
bool MakeRoom(SecureAString& text, uint64_t plainLength)
{
    if (plainLength > uint64_t(SIZE_MAX) / 2) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    try {
        text.Resize(size_t(plainLength));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

} // namespace

SecureAString LoadXc01File(std::u16string_view fullPath, std::string_view password, KeyCache& keys)
{
    FileHandle file = OpenFile(fullPath, GENERIC_READ, 0, OPEN_EXISTING);
    if (!file.IsValid())
        return {};
    uint64_t fileSize = 0;
    if (!GetFileSize(file, &fileSize))
        return {};
    uint8_t header[kXc01HeaderSize] = {};
    if (fileSize < kXc01HeaderSize) {
        SetLastError(ERROR_INVALID_DATA);
        return {};
    }
    if (!ReadExactly(file, header, sizeof header))
        return {};
    ChunkOpener opener;
    uint64_t plainLength = 0;
    if (!opener.Start(header, fileSize, password, keys, &plainLength))
        return {};
    SecureAString text;
    if (!MakeRoom(text, plainLength))
        return {};
    std::vector<uint8_t> batch;
    try {
        batch.resize(
            std::min<uint64_t>(fileSize - kXc01HeaderSize, kChunksPerRead * kXc01SealedChunkSize));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
    auto* out = reinterpret_cast<uint8_t*>(text.Data());
    uint64_t left = fileSize - kXc01HeaderSize;
    while (left > 0) {
        size_t size = size_t(std::min<uint64_t>(left, batch.size()));
        if (!ReadExactly(file, batch.data(), size)) {
            text.Clear();
            return {};
        }
        // A batch is whole chunks but for the file's end.
        for (size_t at = 0; at < size;) {
            size_t sealed = opener.NextSize();
            if (!opener.Open(batch.data() + at, out)) {
                text.Clear();
                return {};
            }
            out += sealed - kSecretStreamOverhead;
            at += sealed;
        }
        left -= size;
    }
    return text;
}

SecureAString DecryptXc01Image(
    const void* image, size_t size, std::string_view password, KeyCache& keys)
{
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (size < kXc01HeaderSize) {
        SetLastError(ERROR_INVALID_DATA);
        return {};
    }
    ChunkOpener opener;
    uint64_t plainLength = 0;
    if (!opener.Start(bytes, size, password, keys, &plainLength))
        return {};
    SecureAString text;
    if (!MakeRoom(text, plainLength))
        return {};
    auto* out = reinterpret_cast<uint8_t*>(text.Data());
    for (size_t at = kXc01HeaderSize; at < size;) {
        size_t sealed = opener.NextSize();
        if (!opener.Open(bytes + at, out)) {
            text.Clear();
            return {};
        }
        out += sealed - kSecretStreamOverhead;
        at += sealed;
    }
    return text;
}
