/*
 * Ends the process without running destructors. KeepTerminalMode stores a copy of the terminal
 * mode. Now puts that mode back if one is kept, erases the temporary files, writes the message and
 * calls _exit.
 */
#include "host/forced_exit.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "host/terminal.h"
#include "pc/temporary_files.h"

namespace host {

namespace {
termios kept_mode{};
std::atomic<bool> mode_kept{false};
}  // namespace

void ForcedExit::KeepTerminalMode(const termios& mode) noexcept {
    // Cleared first, so a Now that runs during the copy does not use a half-copied mode.
    mode_kept.store(false);
    kept_mode = mode;
    mode_kept.store(true);
}

void ForcedExit::ForgetTerminalMode() noexcept {
    mode_kept.store(false);
}

void ForcedExit::Now(int exit_code, const char* message) noexcept {
    if (mode_kept.load()) SetInputMode(kept_mode);
    pc::TemporaryFiles::EraseAll();
    if (message) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, message, std::strlen(message));
    }
    ::_exit(exit_code);
}

}  // namespace host
