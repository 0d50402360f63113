// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's side of the core's notices: what a failed operation left for the person
// is shown as message boxes, in the order it was posted.
#include "platform/Ports.h"

// Takes the calling thread's notices and shows each in a box over `owner`.
void ShowNotices(OwnerWindow owner);
