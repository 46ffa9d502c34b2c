#pragma once
// The mode of standard input's terminal, and the one to give it back on the way out. The
// Terminal keeps the mode it found here while it has changed it, so that an end with no
// destructor (ForcedExit) can still put it back.

#include <termios.h>

namespace host {

// Sets standard input's terminal to `mode`, from the foreground or the background alike
// (SIGTTOU is held off meanwhile). Async-signal-safe.
void SetInputMode(const termios& mode) noexcept;

// The mode standard input's terminal is to be given back, while it has been changed.
void KeepInputMode(const termios& mode) noexcept;
void ForgetInputMode() noexcept;
// Puts the kept mode back, if any. Async-signal-safe: any thread may call it at any time.
void PutBackKeptInputMode() noexcept;

}  // namespace host
