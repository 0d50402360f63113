// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/NoteStoreEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "crypt/CryptManager.h"
#include "crypt/Fingerprint.h"
#include "messages/MessageManager.h"
#include "settings/Property.h"
#include "settings/StoreOptions.h"

// Builds a working note store out of process-wide singletons for the length of a test. The
// constructor clears the message, settings and store singletons, so nothing carries over from an
// earlier test, then hands over to Reopen. Options travel one way: Reopen writes them to Property,
// StoreOptionsFrom turns Property into store options, and Repository::Init takes those.
// RegisterFingerprint changes the settings and repeats the last two steps. The encrypted-file
// helpers bypass the store and use a CryptManager of their own.
NoteStoreEnvironment::NoteStoreEnvironment(const RepositoryOptions& options)
{
    MessageManager::Instance().ResetForTests();
    Property::Instance().ResetForTests();
    Repository::Instance().ResetForTests();
    passwords.Init(nullptr, nullptr, nullptr);
    Reopen(options);
}

// This body runs before the members are destroyed, so the store is reset while the PasswordManager
// it was given still exists. The folder in env goes last, because env is declared first.
NoteStoreEnvironment::~NoteStoreEnvironment()
{
    passwords.ForgetPassword();
    Repository::Instance().ResetForTests();
    Property::Instance().ResetForTests();
}

void NoteStoreEnvironment::Reopen(const RepositoryOptions& options)
{
    Property& property = Property::Instance();
    property.rootFolder = env.DeviceRoot();
    property.keepTitle = options.keepTitle;
    property.keepCaret = options.keepCaret;
    property.useSafeFileName = options.useSafeFileName;
    // Without a fingerprint in the options the settings keep the one they have, while
    // xc01CheckPresent below is rewritten on each call.
    if (options.fingerprint) {
        std::copy(
            options.fingerprint->begin(), options.fingerprint->end(), property.fingerprint.begin());
        property.fingerprintPresent = true;
    }
    property.cipherFormat = options.cipherFormat == CipherFormat::Xc01 ? Property::kCipherXc01
                                                                       : Property::kCipherBf01;
    property.xc01CheckPresent = options.xc01Check.has_value();
    if (options.xc01Check)
        std::copy(options.xc01Check->begin(), options.xc01Check->end(), property.xc01Check.begin());
    // As the program does: the store's options come from the settings.
    Repository& repository = Repository::Instance();
    // ASSERT_TRUE returns from this function on failure, so no password manager is attached to a
    // store that did not open.
    ASSERT_TRUE(repository.Init(env.DeviceRoot(), StoreOptionsFrom(property)));
    repository.SetPasswordManager(&passwords);
}

void NoteStoreEnvironment::RegisterFingerprint(std::string_view password)
{
    Property& property = Property::Instance();
    uint8_t salt[16];
    for (uint8_t& b : salt)
        b = uint8_t(std::rand());
    property.fingerprint[0] = kFingerprintVersion;
    std::memcpy(property.fingerprint.data() + kFingerprintSaltOffset, salt, 16);
    ComputeFingerprintCheck(salt, password, property.fingerprint.data() + kFingerprintCheckOffset);
    property.fingerprintPresent = true;
    // The store takes its options when opened: open it again with the fingerprint.
    Repository& repository = Repository::Instance();
    // A copy, so that Init's argument does not depend on the store it is re-opening.
    std::u16string root(repository.RootFolder());
    ASSERT_TRUE(repository.Init(root, StoreOptionsFrom(property)));
    repository.SetPasswordManager(&passwords);
}

NoteURI NoteStoreEnvironment::Uri(std::u16string_view text)
{
    NoteURI uri;
    // ASSERT_ macros need a void function, hence EXPECT_ here; after a failure the caller still
    // gets the URI object.
    EXPECT_TRUE(uri.Init(text)) << Utf8(text);
    return uri;
}

NoteURI NoteStoreEnvironment::NoteUri(std::u16string_view path)
{
    return Uri(std::u16string(kDefaultRepositoryURI) + std::u16string(path));
}

void NoteStoreEnvironment::WriteEncryptedFile(
    const std::string& relToRoot, std::string_view plaintext, std::string_view password)
{
    CryptManager crypt;
    crypt.Init(password);
    SecureAString image = crypt.EncryptBuffer(plaintext);
    ASSERT_FALSE(image.IsNull());
    env.WriteHostFile(relToRoot, image.View());
}

SecureAString NoteStoreEnvironment::ReadEncryptedFile(
    const std::string& relToRoot, std::string_view password) const
{
    CryptManager crypt;
    crypt.Init(password);
    // Turns "a/b" into root\a\b. One byte becomes one UTF-16 unit, so names should be ASCII; the
    // unsigned cast keeps a byte such as 0xE9 from being sign-extended to 0xFFE9.
    std::u16string path = env.DeviceRoot() + u"\\";
    for (char c : relToRoot)
        path += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
    return crypt.LoadAndDecrypt(path);
}
