// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A note store for the password change tests: notes encrypted with known passwords,
// the registered fingerprint read back from the registry itself, and a check that a
// note opens with a given password.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "crypt/Fingerprint.h"
#include "passwords/PasswordChange.h"
#include "platform/Registry.h"
#include "settings/Property.h"
#include "support/NoteStoreEnvironment.h"

class PasswordChangeFixture : public ::testing::Test
{
protected:
    static constexpr std::string_view kOld = "old-pass";
    static constexpr std::string_view kNew = "new-pass";
    static constexpr std::string_view kOther = "someone-else";

    // The "FingerPrint" value in the registry, nothing when none is stored.
    static std::optional<FingerprintBytes> StoredFingerprint()
    {
        RegistryKey key;
        if (!key.Create())
            return std::nullopt;
        FingerprintBytes bytes {};
        uint32_t type = 0;
        uint32_t size = uint32_t(bytes.size());
        if (!key.QueryValue(u"FingerPrint", &type, bytes.data(), &size) || size != bytes.size())
            return std::nullopt;
        return bytes;
    }

    // Registers `password` the way a registration leaves it: registry and settings.
    static FingerprintBytes StoreFingerprintOf(std::string_view password)
    {
        FingerprintBytes fingerprint;
        EXPECT_TRUE(MakeFingerprint(password, fingerprint));
        EXPECT_TRUE(SaveFingerprint(fingerprint));
        Property::Instance().fingerprint = fingerprint;
        Property::Instance().fingerprintPresent = true;
        return fingerprint;
    }

    static bool StoredMatches(std::string_view password)
    {
        std::optional<FingerprintBytes> stored = StoredFingerprint();
        return stored && CheckFingerprint(*stored, password);
    }

    // The note's text when `password` opens it, nothing otherwise.
    std::optional<std::string> Open(const std::string& path, std::string_view password) const
    {
        SecureAString text = store.ReadEncryptedFile(path, password);
        if (text.IsNull())
            return std::nullopt;
        return std::string(text.View());
    }

    std::u16string Root() const { return store.env.DeviceRoot(); }

    NoteStoreEnvironment store;
};
