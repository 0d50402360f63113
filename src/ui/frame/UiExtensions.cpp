/*
 * Runs the settings and search installers on the same extensions object.
 */
#include "ui/frame/UiExtensions.h"

#include "ui/search/SearchUi.h"
#include "ui/settings/SettingsUi.h"

void InstallUiExtensions(FrameExtensions& extensions)
{
    InstallSettingsUi(extensions);
    InstallSearchUi(extensions);
}
