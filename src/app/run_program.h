#pragma once
// The program run on a machine, as every host runs it.

#include "pc/machine.h"

// Runs the intro to its end and returns its exit code. However it ends (its own end, a
// break, a run-time error), its music ends with it.
int RunProgram(pc::Machine& machine);
