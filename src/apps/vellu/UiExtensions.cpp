// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/vellu/UiExtensions.h"

#include "ui/search/SearchUi.h"
#include "ui/settings/SettingsUi.h"

// Passes the frame's extensions to the settings part, then the search part; only settings also
// gets the stores.
void InstallUiExtensions(FrameExtensions& extensions, Property& settings, Repository& repository)
{
    InstallSettingsUi(extensions, settings, repository);
    InstallSearchUi(extensions);
}
