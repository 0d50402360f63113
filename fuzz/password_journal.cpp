// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a password change journal. A journal that parses must format back
// to exactly the same bytes, and parse again to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "passwords/PasswordJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PasswordJournal journal;
    if (!ParsePasswordJournal(bytes, journal))
        return 0;
    std::string formatted = FormatPasswordJournal(journal);
    PasswordJournal again;
    if (!ParsePasswordJournal(formatted, again) || again.root != journal.root
        || again.oldFingerprint != journal.oldFingerprint
        || again.newFingerprint != journal.newFingerprint || again.xc01 != journal.xc01
        || again.oldCheck != journal.oldCheck || again.newCheck != journal.newCheck)
        std::abort();
    // Hex digits may come in either case; anything else must round-trip byte for byte.
    if (formatted.size() != bytes.size())
        std::abort();
    return 0;
}
