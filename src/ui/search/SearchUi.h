// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plugs find, find again, the quick filter and the virtual folder dialog into the main
// frame, and installs the four filter dialogs behind the pipeline stages' editing hook.
#include "ui/frame/FrameExtensions.h"

void InstallSearchUi(FrameExtensions& extensions);
