#pragma once
// The program run on a machine, as every host runs it.

#include <functional>

#include "pc/machine.h"

// Runs the intro to its end and returns its exit code. However it ends (its own end, a
// break, a run-time error), its music ends with it. `at_end`, if given, is called the moment
// the program has ended, before anything else.
int RunProgram(pc::Machine& machine, const std::function<void()>& at_end = {});
