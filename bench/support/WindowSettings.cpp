// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/WindowSettings.h"

#include <cstdlib>
#include <string>

#include "settings/Property.h"
#include "store/Repository.h"

// Fills the shared Property object with fixed values and saves it, aborting the process if that
// fails. The second reset must stay after Save, which needs the values assigned here.
void WriteWindowSettings(std::u16string_view root)
{
    Property& property = Property::Instance();
    property.ResetForTests();
    property.rootFolder = std::u16string(root);
    property.passTimeOut = 5;
    property.useTwoPane = 1;
    property.wrapText = 1;
    property.tabstop = 8;
    property.selectViewFont.size = -1;
    property.detailsViewFont.size = -1;
    if (!property.Save())
        std::abort();
    property.ResetForTests();
    Repository::Instance().ResetForTests();
}
