#pragma once
// Plugs the property sheet and the bookmarks into the main frame.
#include "app/FrameExtensions.h"

void InstallSettingsUi(FrameExtensions& extensions);
