// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/File.h"

bool File::Open(
    std::u16string_view fullPath, uint32_t access, uint32_t shareMode, uint32_t disposition)
{
    Close();
    // One stat gives a file's size (for a read-only open, the one the open makes). A
    // zero may also be a device or a pipe, whose size only seeking tells (or whose
    // failed seek refuses the file), so only then seek.
    constexpr uint64_t kUnknown = UINT64_MAX;
    uint64_t end = kUnknown;
    FileHandle handle = OpenFile(fullPath, access, shareMode, disposition, &end);
    if (!handle.IsValid())
        return false;
    if (end == kUnknown && !GetFileSize(handle, &end))
        return false; // the handle closes as it goes out of scope
    if (end == 0
        && (!SetFilePointer(handle, 0, FILE_END, &end) || !SetFilePointer(handle, 0, FILE_BEGIN)))
        return false;
    m_handle = std::move(handle);
    m_size = end;
    return true;
}

bool File::Read(void* buffer, uint32_t* size)
{
    // The host may return less than asked before the end; keep reading until the buffer is
    // full or the file ends, as one ReadFile of a disk file would.
    uint32_t wanted = *size;
    uint32_t total = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (total < wanted) {
        uint32_t got = 0;
        if (!ReadFile(m_handle, bytes + total, wanted - total, &got)) {
            *size = total;
            return false;
        }
        if (got == 0)
            break;
        total += got;
    }
    *size = total;
    return true;
}

bool File::Write(const void* buffer, uint32_t size)
{
    return WriteFile(m_handle, buffer, size);
}

bool File::WriteString(std::u16string_view text)
{
    // Little-endian bytes whatever the host order, as the files written with this expect.
    constexpr size_t kChunk = 4096;
    uint8_t bytes[kChunk * 2];
    while (!text.empty()) {
        size_t n = text.size() < kChunk ? text.size() : kChunk;
        for (size_t i = 0; i < n; ++i) {
            bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
        if (!WriteFile(m_handle, bytes, static_cast<uint32_t>(n * 2)))
            return false;
        text.remove_prefix(n);
    }
    return true;
}

bool File::SetEOF()
{
    return SetEndOfFile(m_handle);
}

bool File::Flush()
{
    return FlushFile(m_handle);
}

void File::Close()
{
    m_handle.Close();
    m_size = 0;
}
