// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/vellu/StartUp.h"

// Hands the command line to RunVellu and returns its exit code.
int main(int argc, char** argv)
{
    return RunVellu(argc, argv);
}
