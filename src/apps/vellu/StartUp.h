// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's start-up, in order: random seed, message table, single-instance check,
// cipher self test, the "root=" option, the main frame and the message loop.
int RunVellu(int argc, char** argv);
