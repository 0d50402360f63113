// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The store's few uses of the password manager and the cipher, in one place: get the
// held password (asking when none is held), check it against the registered
// fingerprint, forget it, and read or write a cipher file with it.
#include <string_view>

#include "platform/SecureString.h"

class KeyCache;
class PasswordManager;

// The held password (code-page bytes, NUL-terminated), asking the person when none is
// held. Null when cancelled (ERROR_CANCELLED) or when there is no password manager
// (ERROR_INVALID_FUNCTION). The bytes stay owned by the manager.
[[nodiscard]] const char* ObtainPassword(PasswordManager* passwordManager, bool confirm);
// True when no fingerprint is registered or the password matches it. `keys` keeps the
// XC01 key the check derives (the notes under that password share it).
[[nodiscard]] bool PasswordMatchesFingerprint(const char* password, KeyCache& keys);
void ForgetPassword(PasswordManager* passwordManager);

// The cipher file's content with `password`; a null holder on failure
// (ERROR_INVALID_PASSWORD for a wrong password).
[[nodiscard]] SecureAString LoadCipherFile(
    const char* password, std::u16string_view fullPath, KeyCache& keys);
// The same from a cipher file's bytes already read.
[[nodiscard]] SecureAString DecryptCipherImage(
    const char* password, std::string_view image, KeyCache& keys);
// Writes `bytes` as the whole cipher file at `fullPath`.
[[nodiscard]] bool StoreCipherFile(
    const char* password, std::string_view bytes, std::u16string_view fullPath, KeyCache& keys);
