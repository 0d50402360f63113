// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PlainMemoNote.h"

#include <climits>
#include <new>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/File.h"
#include "store/NoteFileWriter.h"

// Moves a note's bytes between its file and memory unchanged: loading fills a SecureAString,
// saving hands the bytes to NoteFileWriter. The password manager goes unused both ways. An empty
// file and a failed load both return an empty string.
std::unique_ptr<MemoNote> PlainMemoNote::GetNewInstance() const
{
    return MakeNote<PlainMemoNote>();
}

SecureAString PlainMemoNote::GetMemoBodyA(PasswordManager*) const
{
    File file;
    if (!file.Open(GetFullPath(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING))
        return {};
    if (file.Size() >= uint64_t(INT_MAX)) {
        // Too large for any note: this note is passed over, not the whole search.
        SetLastError(ERROR_FILE_TOO_LARGE);
        return {};
    }
    size_t size = size_t(file.Size());
    SecureAString bytes;
    try {
        bytes.Resize(size);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
    size_t done = 0;
    while (done < size) {
        // Goes in as the bytes wanted and comes back as the bytes read; the INT_MAX limit above
        // keeps the cast from cutting the size.
        uint32_t count = uint32_t(size - done);
        if (!file.Read(bytes.Data() + done, &count))
            return {};
        if (count == 0)
            break; // the file shrank since it was opened
        done += count;
    }
    // Drops the tail that was never filled: 10 bytes expected and 6 read leave 6.
    bytes.Resize(done);
    return bytes;
}

bool PlainMemoNote::SaveData(PasswordManager*, std::string_view bytes, std::u16string_view fullPath)
{
    return NoteFileWriter::WriteWhole(fullPath, bytes);
}
