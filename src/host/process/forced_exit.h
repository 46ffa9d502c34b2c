#pragma once
// The end of the process when no orderly end can come: a thread stuck in a write that no
// break reaches, a second stop request, the display gone from under the window. No
// destructor runs then, so what they would put back is kept beforehand where this reaches
// it: the terminal's mode as the program found it (terminal/input_mode.h), and the temporary
// files (pc::TemporaryFiles).
// Now() calls only async-signal-safe functions, so any thread may call it whatever the
// others are doing.

namespace host {

class ForcedExit {
public:
    // Puts the terminal's mode back, erases the temporary files, writes `message` (if any)
    // to standard error and ends the process with `exit_code`.
    [[noreturn]] static void Now(int exit_code, const char* message = nullptr) noexcept;
};

}  // namespace host
