// Ctrl-C and the system's stop requests end a running intro cleanly, with the exit code
// each calls for and no run-time error report.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "run_velox.h"

namespace {

struct Ending {
    int exit_code = -1;
    std::string err;
};

// Starts a headless intro that would run for ever, lets it get into its frame loop, then
// sends `signal_number`.
Ending StopRunningIntro(int signal_number) {
    ScratchDir dir;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string command = "cd '" + dir.path().string() + "' && exec '" VELOX_BINARY
                                    "' --headless < /dev/null > out.txt 2> err.txt";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, signal_number);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Ending ending;
    ending.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ending.err = ReadFile(dir.path() / "err.txt");
    return ending;
}

}  // namespace

TEST(StopSignals, EndTheIntroWithTheirOwnExitCodesAndNoReport) {
    const std::pair<int, int> cases[] = {{SIGINT, 255}, {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}};
    for (const auto& [signal_number, exit_code] : cases) {
        const Ending ending = StopRunningIntro(signal_number);
        EXPECT_EQ(ending.exit_code, exit_code) << "signal " << signal_number;
        EXPECT_EQ(ending.err.find("Runtime error"), std::string::npos) << ending.err;
    }
}
