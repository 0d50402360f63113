// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Registering and changing the password from the window: the questions, the progress
// dialog and the closing report. The notes below `root` are those of the open store.
// `holders` are the settings and the open store that take the new check values.
#include <string_view>

#include "passwords/PasswordChange.h"

class PasswordManager;
class QWidget;

// "Register password.": asks the password twice; when encrypted notes exist it must open
// one of them. On success the manager holds it. True when a fingerprint was stored.
bool RunRegisterPassword(QWidget* owner, PasswordManager* manager, std::u16string_view root,
    const CheckValueHolders& holders);

// "Change password": asks the current password (checked against the fingerprint) and the
// new one twice, then re-encrypts every note in the progress dialog. A change left
// unfinished earlier is offered first. True when a change ran to its end. The holders'
// settings tell whether a password is registered, and its fingerprint.
bool RunChangePassword(QWidget* owner, PasswordManager* manager, std::u16string_view root,
    const CheckValueHolders& holders);

// At start: when a change was left unfinished, asks whether to finish it now, and does.
void OfferToFinishPasswordChange(
    QWidget* owner, PasswordManager* manager, const CheckValueHolders& holders);
