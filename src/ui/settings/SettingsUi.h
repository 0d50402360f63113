// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plugs the property sheet and the bookmarks into the main frame.
#include "ui/frame/FrameExtensions.h"

class Property;
class Repository;

// The sheet edits `settings`; its password button works on `repository`.
void InstallSettingsUi(FrameExtensions& extensions, Property& settings, Repository& repository);
