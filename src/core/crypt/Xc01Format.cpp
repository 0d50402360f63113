// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/Xc01Format.h"

#include <cstring>

#include "crypt/LittleEndian.h"
#include "platform/LastError.h"

// Translates between a cipher file's first 28 bytes and Xc01Params, and between a plaintext length
// and the size of its sealed file. Both size functions count one 17-byte overhead per chunk, so
// Xc01PlainLength undoes Xc01ImageSize. Callers that start from stored bytes go through
// ReadXc01Params before they ask for a key.
Xc01Params NewXc01Params()
{
    Xc01Params params;
    SodiumRandom(params.salt.data(), params.salt.size());
    return params;
}

bool HasXc01Magic(const void* bytes, size_t size)
{
    return size >= sizeof kXc01Magic && std::memcmp(bytes, kXc01Magic, sizeof kXc01Magic) == 0;
}

bool ReadXc01Params(const uint8_t* bytes, size_t size, Xc01Params& out)
{
    if (size < kXc01ParamsSize || !HasXc01Magic(bytes, size)) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    Xc01Params params;
    params.opsLimit = ReadLe32(bytes + 4);
    params.memLimitKiB = ReadLe32(bytes + 8);
    std::memcpy(params.salt.data(), bytes + 12, params.salt.size());
    // These numbers come straight from the input, so they are bounded before Argon2id can run with
    // them; `out` stays unchanged on failure.
    if (params.opsLimit < kArgon2idMinOps || params.opsLimit > kXc01MaxOps
        || params.memLimitKiB < kArgon2idMinMemKiB || params.memLimitKiB > kXc01MaxMemKiB) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    out = params;
    return true;
}

void WriteXc01Params(const Xc01Params& params, uint8_t* out)
{
    std::memcpy(out, kXc01Magic, sizeof kXc01Magic);
    WriteLe32(out + 4, params.opsLimit);
    WriteLe32(out + 8, params.memLimitKiB);
    std::memcpy(out + 12, params.salt.data(), params.salt.size());
}

uint64_t Xc01ImageSize(uint64_t plainLength)
{
    // The + 1 keeps a final chunk for exact multiples: 65,536 bytes make 2 chunks and 52 + 65,536
    // + 34 = 65,622 bytes.
    uint64_t chunks = plainLength / kXc01ChunkSize + 1;
    return kXc01HeaderSize + plainLength + chunks * kSecretStreamOverhead;
}

bool Xc01PlainLength(uint64_t fileSize, uint64_t* plainLength)
{
    if (fileSize < kXc01HeaderSize + kSecretStreamOverhead) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    uint64_t body = fileSize - kXc01HeaderSize;
    // Rounds up: a body of 65,570 bytes is 2 chunks with a tail of 17, an empty final chunk, and
    // holds 65,536 bytes.
    uint64_t chunks = (body + kXc01SealedChunkSize - 1) / kXc01SealedChunkSize;
    uint64_t tail = body - (chunks - 1) * kXc01SealedChunkSize;
    if (tail < kSecretStreamOverhead) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    *plainLength = body - chunks * kSecretStreamOverhead;
    return true;
}
