// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads "XC01" cipher files (Xc01Format.h) chunk by chunk straight into the plaintext
// buffer: the note and one batch of sealed chunks are all it holds. A file is shown
// whole or not at all.
//
// Failures leave the last error: the file system's code; ERROR_INVALID_DATA for a file
// that is not a whole XC01 image (magic, limits, a size no chunk sequence has, a chunk
// after the final one, no final chunk, a later chunk that does not authenticate);
// ERROR_INVALID_PASSWORD when the first chunk does not authenticate (a wrong password,
// or a changed header); ERROR_NOT_ENOUGH_MEMORY.
#include <cstddef>
#include <string_view>

#include "platform/SecureString.h"

class KeyCache;

// The plaintext of the file at `fullPath` with `password` (UTF-8), keys from `keys`;
// a null holder on failure.
[[nodiscard]] SecureAString LoadXc01File(
    std::u16string_view fullPath, std::string_view password, KeyCache& keys);
// The same on a file image in memory.
[[nodiscard]] SecureAString DecryptXc01Image(
    const void* image, size_t size, std::string_view password, KeyCache& keys);
