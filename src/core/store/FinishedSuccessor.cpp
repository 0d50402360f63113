// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/FinishedSuccessor.h"

#include <memory>
#include <vector>

#include "crypt/CryptManager.h"
#include "crypt/Xc01Format.h"
#include "platform/FileSystem.h"

#include "platform/LastError.h"
#include "platform/SecureString.h"
#include "store/MemoNote.h"
#include "store/NotePassword.h"
#include "store/PendingRemovals.h"
#include "store/StorePath.h"

// Tries the numbered names from n = 0 and compares each existing file's text with `bytes`. The
// search ends at the first name that cannot be formed or does not exist, so nothing beyond a gap
// is seen: with `headline` and `headline(2)` present but `headline(1)` missing, only `headline` is
// compared. The last error found on entry is put back on both ways out, so the probing does not
// show in it.
bool FindFinishedSuccessor(std::u16string_view rootFolder, std::u16string_view folderPrefix,
    std::u16string_view headline, std::u16string_view extension, std::string_view bytes,
    const char* password, KeyCache* keys, const PendingRemovals* run, UniqueFileName& found)
{
    ErrorCode saved = GetLastError();
    for (unsigned long long n = 0;; ++n) {
        UniqueFileName name;
        if (!GetNumberedFileName(rootFolder, folderPrefix, headline, extension, n, name)
            || !IsFileExist(name.fullPath))
            break;
        // A claimed name is still an occupied one, so the search goes on to the next number
        // instead of ending here.
        if (run && run->HasSuccessor(name.fullPath))
            continue;
        SecureAString text;
        // Decrypting needs both pointers; with either one null the file is read as a note through
        // MemoNote.
        if (password && keys) {
            text = LoadCipherFile(password, name.fullPath, *keys);
        } else {
            std::unique_ptr<MemoNote> note;
            if (MemoNoteFromPath(name.relativePath, note) && note)
                text = note->GetMemoBodyA(nullptr);
        }
        // The null test keeps a file that could not be read from matching, even when `bytes` is
        // empty.
        if (!text.IsNull() && text.View() == bytes) {
            found = std::move(name);
            SetLastError(saved);
            return true;
        }
    }
    SetLastError(saved);
    return false;
}

bool FindFinishedRandomSuccessor(std::u16string_view rootFolder, std::u16string_view folderPrefix,
    std::string_view bytes, const char* password, KeyCache& keys, const PendingRemovals* run,
    std::u16string& relativePath)
{
    ErrorCode saved = GetLastError();
    std::u16string folder = WithoutTrailingBackslashes(rootFolder) + u'\\';
    folder += folderPrefix;
    // Only a file of the size the text would have is decrypted: a folder of many random
    // names costs one listing, not one decryption each.
    const uint64_t sizes[] = { CipherImageSize(bytes.size()), Xc01ImageSize(bytes.size()) };
    std::vector<std::u16string> candidates;
    (void)ListFolderEntries(folder + u"*.chs", [&](std::u16string_view name, uint32_t attributes) {
        if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            && EndsWithNoCase(name, kRandomCryptedExtension))
            candidates.emplace_back(name);
        return true;
    });
    // Decryption starts only once the listing is complete, and the first match in listing order
    // wins.
    for (const std::u16string& name : candidates) {
        FindData data;
        std::u16string fullPath = folder + name;
        if (run && run->HasSuccessor(fullPath))
            continue;
        if (!GetEntryDetails(fullPath, &data) || (data.size != sizes[0] && data.size != sizes[1]))
            continue;
        SecureAString text = LoadCipherFile(password, fullPath, keys);
        if (!text.IsNull() && text.View() == bytes) {
            // Written only on a match; when the result is false, `relativePath` keeps what the
            // caller had in it.
            relativePath = std::u16string(folderPrefix) + name;
            SetLastError(saved);
            return true;
        }
    }
    SetLastError(saved);
    return false;
}
