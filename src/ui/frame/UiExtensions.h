#pragma once
// Fills the frame's extensions with every UI part that is built into this program.
#include "ui/frame/FrameExtensions.h"

void InstallUiExtensions(FrameExtensions& extensions);
