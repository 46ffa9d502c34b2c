#pragma once
// The end of the process when no orderly end can come: a thread stuck in a write that no
// break reaches, a second stop request, the display gone from under the window. No
// destructor runs then, so what they would put back is kept here beforehand: the
// terminal's mode as the program found it, and the temporary files (pc::TemporaryFiles).
// Now() calls only async-signal-safe functions, so any thread may call it whatever the
// others are doing.

#include <termios.h>

namespace host {

class ForcedExit {
public:
    // The mode standard input's terminal is to be given back (the Terminal keeps it here
    // while it has changed it).
    static void KeepTerminalMode(const termios& mode) noexcept;
    static void ForgetTerminalMode() noexcept;

    // Puts the terminal's mode back, erases the temporary files, writes `message` (if any)
    // to standard error and ends the process with `exit_code`.
    [[noreturn]] static void Now(int exit_code, const char* message = nullptr) noexcept;
};

}  // namespace host
