// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cipher file of an encrypted note in either format: read by its magic ("BF01" or
// "XC01"), written in the format the settings chose. Passwords come as the held
// code-page bytes; XC01 keys them as UTF-8.
#include <cstddef>
#include <string_view>

#include "crypt/Xc01Format.h"
#include "platform/SecureString.h"

class KeyCache;

enum class CipherFormat { Bf01, Xc01 };

// The plaintext of the cipher file at `fullPath`, or a null holder with the format's
// last error (a file with neither magic is ERROR_INVALID_DATA).
[[nodiscard]] SecureAString LoadNoteCipherFile(
    std::u16string_view fullPath, std::string_view password, KeyCache& keys);
// The same on a file image in memory.
[[nodiscard]] SecureAString DecryptNoteCipherImage(
    const void* image, size_t size, std::string_view password, KeyCache& keys);
// Writes `plaintext` as the whole cipher file at `fullPath` in `format`; `params` are
// the XC01 salt and limits (unused for BF01).
[[nodiscard]] bool StoreNoteCipherFile(std::string_view plaintext, std::u16string_view fullPath,
    std::string_view password, CipherFormat format, const Xc01Params& params, KeyCache& keys);

// Whether the file at `fullPath` starts with "XC01" (false when it cannot be read).
[[nodiscard]] bool IsXc01File(std::u16string_view fullPath);

// The held password as UTF-8: itself in the UTF-8 code page, else converted. Null when
// memory runs out.
[[nodiscard]] SecureAString PasswordAsUtf8(std::string_view password);
