#include "apps/vellu/StartUp.h"

int main(int argc, char** argv)
{
    return RunVellu(argc, argv);
}
