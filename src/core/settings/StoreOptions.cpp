/*
 * Copies the flags the note store needs into fresh options, with a fingerprint only when one was
 * loaded.
 */
#include "settings/StoreOptions.h"

#include <algorithm>

#include "settings/Property.h"

// std::copy below does not check the target's length, so the sizes must agree.
static_assert(Property::kFingerprintBytes == kFingerprintSize);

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
    return options;
}
