#pragma once
// Runs velox with the given options: the emulated PC on this machine's window, sound and
// terminal, and the intro on it. Returns the program's exit code.

#include "host/options.h"
#include "pc/probe.h"

// `observer`, if given, also listens on the program's diagnostic channel (benchmarks use
// it to time the frame loop).
int RunVelox(const host::Options& options, pc::Probe* observer = nullptr);
