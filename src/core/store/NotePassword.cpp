// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NotePassword.h"

#include <span>

#include "crypt/Fingerprint.h"
#include "crypt/KeyCache.h"
#include "crypt/NoteCipher.h"
#include "crypt/PasswordManager.h"
#include "platform/LastError.h"
#include "store/Repository.h"

// Connects the password manager and the repository's options to the note cipher functions. A
// caller gets the password here, may check it, and then passes it with its own KeyCache to the
// load, decrypt or store function, each of which takes a null password as an empty one. The
// options are read from the Repository instance on each call.
const char* ObtainPassword(PasswordManager* passwordManager, bool confirm)
{
    if (!passwordManager) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    bool cancelled = false;
    const char* password = passwordManager->GetPassword(&cancelled, confirm);
    // Only a cancel is translated; after any other null the last error is left as it stands.
    if (!password && cancelled)
        SetLastError(ERROR_CANCELLED);
    return password;
}

bool PasswordMatchesFingerprint(const char* password, KeyCache& keys)
{
    const RepositoryOptions& options = Repository::Instance().Options();
    // The XC01 check value costs a guesser a derivation; it decides when present.
    if (options.xc01Check) {
        // A password that cannot be converted to UTF-8 counts as a mismatch. The fingerprint is
        // not consulted on this path.
        SecureAString utf8 = PasswordAsUtf8(password ? password : "");
        return !utf8.IsNull()
            && CheckXc01Password(std::span<const uint8_t>(*options.xc01Check), utf8.View(), keys);
    }
    // With neither a check value nor a fingerprint registered, there is nothing to compare and
    // every password passes.
    if (!options.fingerprint)
        return true;
    return CheckFingerprint(std::span<const uint8_t>(*options.fingerprint), password);
}

void ForgetPassword(PasswordManager* passwordManager)
{
    if (passwordManager)
        passwordManager->ForgetPassword();
}

SecureAString LoadCipherFile(const char* password, std::u16string_view fullPath, KeyCache& keys)
{
    return LoadNoteCipherFile(fullPath, password ? password : "", keys);
}

SecureAString DecryptCipherImage(const char* password, std::string_view image, KeyCache& keys)
{
    return DecryptNoteCipherImage(image.data(), image.size(), password ? password : "", keys);
}

bool StoreCipherFile(
    const char* password, std::string_view bytes, std::u16string_view fullPath, KeyCache& keys)
{
    const RepositoryOptions& options = Repository::Instance().Options();
    std::string_view held = password ? password : "";
    Xc01Params params;
    if (options.cipherFormat == CipherFormat::Xc01) {
        // Parameters come from the repository's check value when they can be read from it,
        // otherwise from the key cache for this password. For other formats params stays as
        // constructed.
        if (!options.xc01Check || !ReadXc01CheckParams(*options.xc01Check, params)) {
            SecureAString utf8 = PasswordAsUtf8(held);
            if (utf8.IsNull())
                return false;
            params = keys.SessionParams(utf8.View());
        }
    }
    return StoreNoteCipherFile(bytes, fullPath, held, options.cipherFormat, params, keys);
}
