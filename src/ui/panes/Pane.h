// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame's two panes and the ways it lays them out. Plain enums on int: the values are
// the ones the accelerator tables and the stored layout are keyed by.

enum Pane : int {
    kNoPane = 0,
    kTreePane = 1,
    kDetailPane = 2,
};

enum PaneLayout : int {
    kLayoutNone = 0,
    kLayoutTwoPanes = 1, // side by side with the splitter
    kLayoutTreeOnly = 2,
    kLayoutDetailOnly = 3,
};
