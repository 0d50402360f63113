#include "store/NotePassword.h"

#include <span>

#include "crypt/CryptManager.h"
#include "crypt/Fingerprint.h"
#include "crypt/PasswordManager.h"
#include "platform/LastError.h"
#include "store/Repository.h"

const char* ObtainPassword(PasswordManager* passwordManager, bool confirm)
{
    if (!passwordManager) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    bool cancelled = false;
    const char* password = passwordManager->GetPassword(&cancelled, confirm);
    if (!password && cancelled)
        SetLastError(ERROR_CANCELLED);
    return password;
}

bool PasswordMatchesFingerprint(const char* password)
{
    const auto& fingerprint = Repository::Instance().Options().fingerprint;
    if (!fingerprint)
        return true;
    return CheckFingerprint(std::span<const uint8_t>(*fingerprint), password);
}

void ForgetPassword(PasswordManager* passwordManager)
{
    if (passwordManager)
        passwordManager->ForgetPassword();
}

SecureAString LoadCipherFile(const char* password, std::u16string_view fullPath)
{
    CryptManager crypt;
    crypt.Init(password);
    return crypt.LoadAndDecrypt(fullPath);
}

SecureAString DecryptCipherImage(const char* password, std::string_view image)
{
    CryptManager crypt;
    crypt.Init(password);
    return crypt.DecryptImage(image.data(), image.size());
}

bool StoreCipherFile(const char* password, std::string_view bytes, std::u16string_view fullPath)
{
    CryptManager crypt;
    crypt.Init(password);
    return crypt.EncryptAndStore(bytes, fullPath);
}
