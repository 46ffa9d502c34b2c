/*
 * Sets standard input's terminal mode, and keeps one saved mode for PutBackKeptInputMode to
 * restore without any destructor.
 */
#include "host/process/input_mode.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace host {

namespace {
termios kept_mode{};
std::atomic<bool> mode_kept{false};
}  // namespace

void SetInputMode(const termios& mode) noexcept {
    sigset_t hold, previous;
    sigemptyset(&hold);
    // A background process that changes its terminal's mode gets SIGTTOU and stops; with the
    // signal blocked, tcsetattr goes ahead.
    sigaddset(&hold, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &hold, &previous);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void KeepInputMode(const termios& mode) noexcept {
    mode_kept.store(false);
    kept_mode = mode;
    mode_kept.store(true);
}

void ForgetInputMode() noexcept {
    mode_kept.store(false);
}

void PutBackKeptInputMode() noexcept {
    if (mode_kept.load()) SetInputMode(kept_mode);
}

}  // namespace host
