// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/StoreOptions.h"

#include <algorithm>

#include "settings/Property.h"

// Copies the program's settings into the options a note store is opened with; the build stops here
// if the settings and the store disagree on the size of either check value.
static_assert(Property::kFingerprintBytes == kFingerprintSize);
static_assert(Property::kXc01CheckBytes == kXc01CheckSize);

RepositoryOptions StoreOptionsFrom(const Property& property)
{
    RepositoryOptions options;
    options.keepTitle = property.keepTitle;
    options.keepCaret = property.keepCaret;
    options.useSafeFileName = property.useSafeFileName;
    if (property.fingerprintPresent) {
        options.fingerprint.emplace();
        std::copy(
            property.fingerprint.begin(), property.fingerprint.end(), options.fingerprint->begin());
    }
    // Only 0 selects Bf01; any other stored number, 7 as well as 1, selects Xc01.
    options.cipherFormat
        = property.cipherFormat == Property::kCipherBf01 ? CipherFormat::Bf01 : CipherFormat::Xc01;
    if (property.xc01CheckPresent) {
        options.xc01Check.emplace();
        std::copy(property.xc01Check.begin(), property.xc01Check.end(), options.xc01Check->begin());
    }
    return options;
}
