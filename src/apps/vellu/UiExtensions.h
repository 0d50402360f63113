// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fills the frame's extensions with every UI part that is built into this program.
#include "ui/frame/FrameExtensions.h"

class Property;
class Repository;

// The parts use `settings` and `repository`, the ones the frame shows.
void InstallUiExtensions(FrameExtensions& extensions, Property& settings, Repository& repository);
