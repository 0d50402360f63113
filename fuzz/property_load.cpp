// SPDX-License-Identifier: GPL-3.0-or-later
// Settings as another program, an older version or a damaged database left them: each
// value the settings read may hold any type and any bytes. Property::Load must read them
// without crashing, and whatever it accepted must save and load back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/Registry.h"
#include "settings/Property.h"

namespace {

// The values Property::Load reads.
constexpr std::u16string_view kNames[] = { u"TopDir", u"FingerPrint", u"PassTimeOut",
    u"SelectViewFontName", u"SelectViewFontSize", u"SelectViewFontQuality", u"DetailsViewFontName",
    u"DetailsViewFontSize", u"DetailsViewFontQuality", u"DateFormat1", u"DateFormat2", u"KeepCaret",
    u"AutoSelectMode", u"SingleClickMode", u"Tabstop", u"UseTwoPane", u"KeepTitle", u"PropertyDir",
    u"HideStatusBar", u"WrapText", u"OpenReadOnly", u"DefaultNote", u"DisableSaveDlg",
    u"UseSoftwareAssoc", u"ExtApp1", u"ExtApp2", u"UseSafeFileName", u"WinSize2" };
constexpr uint32_t kTypes[] = { REG_NONE, REG_SZ, REG_BINARY, REG_DWORD };

void UseOwnRegistry()
{
    static bool done = false;
    if (done)
        return;
    char pattern[] = "/tmp/vellu-fuzz-property-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        std::abort();
    ::setenv("XDG_CONFIG_HOME", made, 1);
    done = true;
}

} // namespace

// Input: records of [value index][type][length] followed by `length` bytes of data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UseOwnRegistry();
    RegistryKey key;
    if (!key.Create())
        std::abort();
    for (std::u16string_view name : kNames)
        (void)key.DeleteValue(name);
    size_t at = 0;
    while (at + 3 <= size) {
        std::u16string name(kNames[data[at] % std::size(kNames)]);
        uint32_t type = kTypes[data[at + 1] % std::size(kTypes)];
        size_t length = data[at + 2];
        at += 3;
        if (length > size - at)
            length = size - at;
        (void)key.SetValue(name, type, data + at, uint32_t(length));
        at += length;
    }

    Property& property = Property::Instance();
    property.ResetForTests();
    if (property.Load()) {
        // What was accepted is a setting like any other: it saves and reads back.
        std::u16string root = property.rootFolder;
        std::u16string date1 = property.dateFormat1, date2 = property.dateFormat2;
        auto timeOut = property.passTimeOut;
        auto twoPane = property.useTwoPane;
        if (!property.Save())
            return 0;
        property.ResetForTests();
        if (!property.Load() || property.rootFolder != root || property.passTimeOut != timeOut
            || property.dateFormat1 != date1 || property.dateFormat2 != date2
            || property.useTwoPane != twoPane)
            std::abort();
    }
    property.ResetForTests();
    return 0;
}
