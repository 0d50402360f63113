// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rerun of an interrupted encryption or decryption (or a second run at the same time)
// must end as one run would: a note whose successor is already written in full is the
// unfinished removal of that note, not a note to encrypt or decrypt again.
#include <string_view>

#include "store/NoteFileNaming.h"

class KeyCache;

// Among the names a note's successor would have been given (`headline`, `headline(1)`,
// ... with `extension`, up to the first free one), the first whose text is exactly
// `bytes`: read as it is (password null) or decrypted with `password` and its `keys`.
// False when there is none (a file that cannot be read is no successor).
[[nodiscard]] bool FindFinishedSuccessor(std::u16string_view rootFolder,
    std::u16string_view folderPrefix, std::u16string_view headline, std::u16string_view extension,
    std::string_view bytes, const char* password, KeyCache* keys, UniqueFileName& found);
