// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes "XC01" cipher files (Xc01Format.h) one batch of sealed chunks at a time, so no
// second copy of a large note is ever held.
//
// Failures leave the last error: the file system's code, ERROR_NOT_ENOUGH_MEMORY, or
// the derivation's (ERROR_INVALID_DATA for limits Argon2id refuses).
#include <string_view>

#include "crypt/Xc01Format.h"
#include "platform/SecureString.h"

class KeyCache;

// Writes `plaintext` sealed with the key of `password` (UTF-8) under `params` as the
// whole content of `fullPath` (created when missing).
[[nodiscard]] bool StoreXc01File(std::string_view plaintext, std::u16string_view fullPath,
    std::string_view password, const Xc01Params& params, KeyCache& keys);
// The complete file image of `plaintext`; a null holder on failure.
[[nodiscard]] SecureAString EncryptXc01Image(std::string_view plaintext, std::string_view password,
    const Xc01Params& params, KeyCache& keys);
