#pragma once
// Plugs the property sheet and the bookmarks into the main frame.
#include "ui/frame/FrameExtensions.h"

void InstallSettingsUi(FrameExtensions& extensions);
