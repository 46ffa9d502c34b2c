#pragma once
// The files the options write (--audio-out, --capture, --video-out) are this program's own
// promise, kept apart from DOS standard output and its rules: when one fails, the failure is
// reported at once in one line on standard error, the intro goes on as the DOS program would,
// and the run ends with exit_code::kOutputFailed instead of 0.

#include <atomic>
#include <mutex>
#include <set>
#include <string>

namespace host {

class OutputFailures {
public:
    // Any thread: "velox: OPTION: WHAT" on standard error, in one write.
    void Report(const std::string& option, const std::string& what);
    bool Any() const { return any_.load(); }
    // True once a failure of `option` has been reported.
    bool Reported(const std::string& option) const;
    // The run's exit code: the program's own when it gave one (a run-time error, a break),
    // else kOutputFailed if an output failed.
    int ExitCode(int program_exit_code) const;

private:
    std::atomic<bool> any_{false};
    mutable std::mutex mutex_;
    std::set<std::string> reported_;  // the options that failed
};

}  // namespace host
