// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/FontSettings.h"

#include "ui/common/QtText.h"

// Builds a QFont from a setting, or returns false and leaves `font` untouched when the size is -1
// or neither name nor size is given.
bool MakeSettingFont(const FontSetting& setting, QFont& font)
{
    if (setting.size == -1 || (setting.size == 0 && setting.name.empty()))
        return false;
    font = QFont();
    if (!setting.name.empty())
        font.setFamily(ToQString(setting.name));
    // A size of 0 with a name keeps the default font's size; setPixelSize accepts only positive
    // values.
    if (setting.size > 0)
        font.setPixelSize(setting.size);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(setting.quality == 5 ? QFont::PreferAntialias : QFont::PreferDefault);
    return true;
}
