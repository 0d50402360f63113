// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/NoteCipher.h"

#include <new>

#include "crypt/CryptManager.h"
#include "crypt/KeyCache.h"
#include "crypt/Xc01Reader.h"
#include "crypt/Xc01Writer.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "text/CodePageText.h"

namespace {

// The first four bytes of the file; false with the file system's error, or
// ERROR_INVALID_DATA for a shorter file.
bool ReadMagic(std::u16string_view fullPath, char (&magic)[4])
{
    FileHandle file = OpenFile(fullPath, GENERIC_READ, 0, OPEN_EXISTING);
    if (!file.IsValid())
        return false;
    // The callers leave the array unset, so they may look at it only after a true result.
    return ReadExactly(file, reinterpret_cast<uint8_t*>(magic), sizeof magic);
}

} // namespace

// Loading, decrypting an image and storing all convert here before they touch XC01, because the
// same password must give the same bytes, and so the same key, each time. A password "ab", NUL,
// "cd" is keyed as "ab". Other code pages go through UTF-16, held in a secure string as well.
// Callers test the result with IsNull, which marks failure.
SecureAString PasswordAsUtf8(std::string_view password)
{
    // Both formats take the password up to a NUL, as the prompt's string ends there.
    size_t end = password.find('\0');
    if (end != std::string_view::npos)
        password = password.substr(0, end);
    SecureAString out;
    try {
        if (SystemCodePageKind() == CodePageKind::Utf8) {
            out.Assign(password);
            return out;
        }
        SecureWString wide;
        if (!ToWideString(password, wide))
            return {};
        out = Utf16ToUtf8(wide.View());
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
    return out;
}

bool IsXc01File(std::u16string_view fullPath)
{
    char magic[4];
    return ReadMagic(fullPath, magic) && HasXc01Magic(magic, sizeof magic);
}

// The four bytes serve only to choose the reader, which is then given the path and not the bytes.
SecureAString LoadNoteCipherFile(
    std::u16string_view fullPath, std::string_view password, KeyCache& keys)
{
    char magic[4];
    if (!ReadMagic(fullPath, magic))
        return {};
    if (HasXc01Magic(magic, sizeof magic)) {
        SecureAString utf8 = PasswordAsUtf8(password);
        if (utf8.IsNull())
            return {};
        return LoadXc01File(fullPath, utf8.View(), keys);
    }
    // Whatever lacks the XC01 magic comes here, not just BF01 files. CryptManager gets the
    // password as the held code-page bytes, without conversion.
    CryptManager crypt;
    crypt.Init(password);
    return crypt.LoadAndDecrypt(fullPath);
}

SecureAString DecryptNoteCipherImage(
    const void* image, size_t size, std::string_view password, KeyCache& keys)
{
    // The real size goes along, as an image may be shorter than the magic.
    if (HasXc01Magic(image, size)) {
        SecureAString utf8 = PasswordAsUtf8(password);
        if (utf8.IsNull())
            return {};
        return DecryptXc01Image(image, size, utf8.View(), keys);
    }
    CryptManager crypt;
    crypt.Init(password);
    return crypt.DecryptImage(image, size);
}

bool StoreNoteCipherFile(std::string_view plaintext, std::u16string_view fullPath,
    std::string_view password, CipherFormat format, const Xc01Params& params, KeyCache& keys)
{
    if (format == CipherFormat::Bf01) {
        CryptManager crypt;
        crypt.Init(password);
        return crypt.EncryptAndStore(plaintext, fullPath);
    }
    // The conversion comes before the store call, so when it fails the file at fullPath has not
    // been touched.
    SecureAString utf8 = PasswordAsUtf8(password);
    if (utf8.IsNull())
        return false;
    return StoreXc01File(plaintext, fullPath, utf8.View(), params, keys);
}
