// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rerun of an interrupted encryption or decryption (or a second run at the same time)
// must end as one run would: a note whose successor is already written in full is the
// unfinished removal of that note, not a note to encrypt or decrypt again.
#include <string>
#include <string_view>

#include "store/NoteFileNaming.h"

class KeyCache;
class PendingRemovals;

// Among the names a note's successor would have been given (`headline`, `headline(1)`,
// ... with `extension`, up to the first free one), the first whose text is exactly
// `bytes`: read as it is (password null) or decrypted with `password` and its `keys`.
// False when there is none (a file that cannot be read is no successor). A successor
// another note of the same walk (`run`, may be null) has already is passed over.
[[nodiscard]] bool FindFinishedSuccessor(std::u16string_view rootFolder,
    std::u16string_view folderPrefix, std::u16string_view headline, std::u16string_view extension,
    std::string_view bytes, const char* password, KeyCache* keys, const PendingRemovals* run,
    UniqueFileName& found);

// The same for a random-named successor (".chs", which says nothing about the text): the
// first ".chs" note in the folder whose file size fits `bytes` in either format and whose
// text decrypted with `password` and its `keys` is exactly `bytes`. `relativePath` gets
// its path. `run` as above.
[[nodiscard]] bool FindFinishedRandomSuccessor(std::u16string_view rootFolder,
    std::u16string_view folderPrefix, std::string_view bytes, const char* password, KeyCache& keys,
    const PendingRemovals* run, std::u16string& relativePath);
