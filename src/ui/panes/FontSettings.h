// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree and editor fonts from the settings: the face name and the height in pixels;
// a size of -1 means the system's default font (false: no font of our own).
#include <QFont>

#include "settings/Property.h"

[[nodiscard]] bool MakeSettingFont(const FontSetting& setting, QFont& font);
