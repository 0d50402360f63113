// The UI test executable is built from tests/ui and tests/*/ui only; the shared test
// helpers come in here, once for every UI test of the program.
#include "support/TestEnvironment.cpp"
#include "support/TestStrings.cpp"
