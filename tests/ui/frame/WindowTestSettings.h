// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings every window test starts from: the temporary root, two panes, plain fonts
// and fixed date formats, so that layouts and texts do not depend on the machine.
#include "settings/Property.h"
#include "support/TestEnvironment.h"

inline void ApplyWindowTestSettings(Property& property, const TestEnvironment& env)
{
    property.rootFolder = env.DeviceRoot();
    property.passTimeOut = 5;
    property.useTwoPane = 1;
    property.wrapText = 1;
    property.tabstop = 8;
    property.dateFormat1 = u"%y/%M/%d";
    property.dateFormat2 = u"%h:%m:%s";
    property.selectViewFont.size = -1;
    property.detailsViewFont.size = -1;
}
