// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process-wide settings and store as the holders of the check values, as the
// programs hand them to a registration or a password change.
#include "passwords/PasswordChange.h"
#include "settings/Property.h"
#include "store/Repository.h"

[[nodiscard]] inline CheckValueHolders ProcessCheckValues()
{
    return CheckValueHolders { Property::Instance(), Repository::Instance() };
}
