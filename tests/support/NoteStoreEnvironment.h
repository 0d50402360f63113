// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A note store below a temporary root for tests: the TestEnvironment, scripted message
// boxes and password prompt, a PasswordManager, the settings' root folder, and the
// process-wide Repository opened on the root with the given options. Everything is
// reset again on destruction.
#include <memory>
#include <string>
#include <string_view>

#include "crypt/PasswordManager.h"
#include "platform/SecureString.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "support/TestEnvironment.h"

class NoteStoreEnvironment
{
public:
    explicit NoteStoreEnvironment(const RepositoryOptions& options = {});
    ~NoteStoreEnvironment();
    NoteStoreEnvironment(const NoteStoreEnvironment&) = delete;
    NoteStoreEnvironment& operator=(const NoteStoreEnvironment&) = delete;

    // Re-opens the repository with other options (the settings follow).
    void Reopen(const RepositoryOptions& options);
    // Registers the fingerprint of `password` in the settings (random salt).
    void RegisterFingerprint(std::string_view password);

    // A parsed URI (fails the test when the text does not parse).
    [[nodiscard]] static NoteURI Uri(std::u16string_view text);
    // "vellu://default/" + path.
    [[nodiscard]] static NoteURI NoteUri(std::u16string_view path);

    // Writes an encrypted note file below the root with `password`.
    void WriteEncryptedFile(
        const std::string& relToRoot, std::string_view plaintext, std::string_view password);
    // Decrypts a note file below the root; a null holder when it cannot be read.
    [[nodiscard]] SecureAString ReadEncryptedFile(
        const std::string& relToRoot, std::string_view password) const;

    [[nodiscard]] Repository& Store() { return Repository::Instance(); }

    TestEnvironment env;
    ScriptedMessageBoxes boxes;
    ScriptedPasswordPrompt prompt;
    PasswordManager passwords;
};
