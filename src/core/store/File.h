// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The owner of one open file, remembering the file's size as it was when opened. Closes on
// destruction. Every failure returns false with the platform's last error.
#include <cstdint>
#include <string_view>

#include "platform/FileSystem.h"

class File
{
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&&) noexcept = default;
    File& operator=(File&&) noexcept = default;

    // Opens or creates by the disposition (platform/FileSystem.h), then finds the size (as
    // seeking to the end would; a file that cannot seek is closed again and refused). The
    // position is the start.
    [[nodiscard]] bool Open(
        std::u16string_view fullPath, uint32_t access, uint32_t shareMode, uint32_t disposition);
    // Reads up to *size bytes; *size becomes the number read (short only at the end).
    [[nodiscard]] bool Read(void* buffer, uint32_t* size);
    // Writes all `size` bytes.
    [[nodiscard]] bool Write(const void* buffer, uint32_t size);
    // Writes the text's UTF-16 units, two little-endian bytes each, without terminator.
    [[nodiscard]] bool WriteString(std::u16string_view text);
    // Ends the file at the current position.
    [[nodiscard]] bool SetEOF();
    // Makes what was written survive a crash.
    [[nodiscard]] bool Flush();
    // The size found at open (0 when closed). Not limited to 32 bits.
    [[nodiscard]] uint64_t Size() const { return m_size; }
    [[nodiscard]] bool IsOpen() const { return m_handle.IsValid(); }
    [[nodiscard]] const FileHandle& Handle() const { return m_handle; }
    // Closing twice is harmless.
    void Close();

private:
    FileHandle m_handle;
    uint64_t m_size = 0;
};
