/*
 * Keeps the run's output failures. Report raises the flag, records the option under the mutex and
 * writes one line to standard error. ExitCode turns a program exit code of 0 into kOutputFailed
 * once any failure was reported.
 */
#include "host/files/output_failures.h"

#include <unistd.h>

#include <cerrno>

#include "host/process/exit_codes.h"

namespace host {

void OutputFailures::Report(const std::string& option, const std::string& what) {
    any_.store(true);
    {
        const std::lock_guard lock(mutex_);
        reported_.insert(option);
    }
    const std::string line = "velox: " + option + ": " + what + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        // A write cut off by a signal is retried, and a partial write goes on from the first byte
        // not yet written.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere left to say it: the exit code still does
        written += std::size_t(n);
    }
}

bool OutputFailures::Reported(const std::string& option) const {
    const std::lock_guard lock(mutex_);
    return reported_.count(option) != 0;
}

int OutputFailures::ExitCode(int program_exit_code) const {
    if (program_exit_code != 0) return program_exit_code;
    return Any() ? exit_code::kOutputFailed : 0;
}

}  // namespace host
