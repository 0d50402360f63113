// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Random.h"

#include <cstdlib>

// Both functions share the C library's process-wide state; an unseeded run behaves like SRand(1).
int Rand()
{
    return std::rand();
}

void SRand(unsigned seed)
{
    std::srand(seed);
}
