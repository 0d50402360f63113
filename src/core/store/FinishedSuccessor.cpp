// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/FinishedSuccessor.h"

#include <memory>

#include "platform/LastError.h"
#include "platform/SecureString.h"
#include "store/MemoNote.h"
#include "store/NotePassword.h"

bool FindFinishedSuccessor(std::u16string_view rootFolder, std::u16string_view folderPrefix,
    std::u16string_view headline, std::u16string_view extension, std::string_view bytes,
    const char* password, KeyCache* keys, UniqueFileName& found)
{
    ErrorCode saved = GetLastError();
    for (unsigned long long n = 0;; ++n) {
        UniqueFileName name;
        if (!GetNumberedFileName(rootFolder, folderPrefix, headline, extension, n, name)
            || !IsFileExist(name.fullPath))
            break;
        SecureAString text;
        if (password && keys) {
            text = LoadCipherFile(password, name.fullPath, *keys);
        } else {
            std::unique_ptr<MemoNote> note;
            if (MemoNoteFromPath(name.relativePath, note) && note)
                text = note->GetMemoBodyA(nullptr);
        }
        if (!text.IsNull() && text.View() == bytes) {
            found = std::move(name);
            SetLastError(saved);
            return true;
        }
    }
    SetLastError(saved);
    return false;
}
