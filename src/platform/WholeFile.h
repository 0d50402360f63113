// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a small file whole into a byte container (std::string, std::vector<char>).
#include <climits>
#include <cstdint>
#include <new>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/LastError.h"

// Fills `bytes` with the file's content. The size may change while it is read: the
// result is what the reads give, up to the size seen at the start. False when the file
// cannot be opened or read, ERROR_NOT_ENOUGH_MEMORY when it is 2 GB or more or memory
// runs out.
template <typename Bytes> [[nodiscard]] bool ReadWholeFile(std::u16string_view path, Bytes& bytes)
{
    FileHandle file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsValid())
        return false;
    uint64_t size = 0;
    if (!GetFileSize(file, &size))
        return false;
    if (size >= uint64_t(INT_MAX)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    size_t filled = 0;
    while (filled < bytes.size()) {
        uint32_t read = 0;
        if (!ReadFile(file, bytes.data() + filled, uint32_t(bytes.size() - filled), &read))
            return false;
        if (read == 0)
            break;
        filled += read;
    }
    bytes.resize(filled);
    return true;
}
