/*
 * Wraps std::rand and std::srand; the same seed repeats the sequence.
 */
#include "platform/Random.h"

#include <cstdlib>

int Rand()
{
    return std::rand();
}

void SRand(unsigned seed)
{
    std::srand(seed);
}
