#pragma once
// The built program run in a real window on a test's X display, in the background, as a
// person starts it: standard input answers the sound prompt, standard output and standard
// error go to files in the run's directory.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "end_screen_bytes.h"
#include "run_velox.h"
#include "x_display.h"

// What `command` prints on standard output.
inline std::string CaptureOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// Waits for `done` up to `timeout`, polling.
template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

class VeloxInWindow {
public:
    // `env` is a list of NAME=value words put before the program; DISPLAY is set from
    // `display`.
    VeloxInWindow(const std::filesystem::path& dir, const std::string& display,
                  const std::string& env, const std::string& args, const std::string& answer = "n")
        : dir_(dir), display_(display) {
        std::ofstream(dir / "in.txt", std::ios::binary) << answer;
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string command = "cd '" + dir.string() + "' && DISPLAY=" + display + " " +
                                        env + " exec '" VELOX_BINARY "' " + args +
                                        " < in.txt > out.txt 2> err.txt";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Whatever way the test ends, the program does not outlive it.
    ~VeloxInWindow() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VeloxInWindow(const VeloxInWindow&) = delete;
    VeloxInWindow& operator=(const VeloxInWindow&) = delete;

    pid_t pid() const { return pid_; }

    // The id of the program's visible window once it shows, as xdotool prints it; "" if it
    // did not show within `timeout` or the program ended first.
    std::string WaitForWindow(std::chrono::milliseconds timeout) {
        std::string window;
        WaitUntil(
            [&] {
                if (Ended()) return true;
                window = CaptureOutput(
                    "DISPLAY=" + display_ +
                    " xdotool search --onlyvisible --classname '^velox$' 2>/dev/null");
                return !window.empty();
            },
            timeout);
        if (reaped_) return "";
        return window.substr(0, window.find('\n'));
    }

    // True once the program has ended, waiting up to `timeout` for it.
    bool WaitForExit(std::chrono::milliseconds timeout) {
        return WaitUntil([&] { return Ended(); }, timeout);
    }

    // The exit code, or -1 if the program was ended by a signal or has not ended.
    int ExitCode() const { return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    // The signal that ended the program, or 0 if none did.
    int EndingSignal() const { return reaped_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
    std::string Out() const { return ReadFile(dir_ / "out.txt"); }
    std::string Err() const { return ReadFile(dir_ / "err.txt"); }
    // Why a test found no window: how the program ended and what it said.
    std::string NoWindowReport() {
        return "no window appeared; exit code " + std::to_string(ExitCode()) +
               ", standard error:\n" + Err();
    }
    // Where a test can see the program's state when it did not end.
    std::string Stacks() const {
        return CaptureOutput(
            "gdb -p " + std::to_string(pid_) +
            " -batch -ex 'thread apply all bt' 2>/dev/null | grep -E '^(#|Thread)'");
    }

private:
    bool Ended() {
        if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }

    std::filesystem::path dir_;
    std::string display_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

// What a test that drives a real window lacks on this machine, if anything.
inline std::optional<std::string> MissingWindowTools(const XvfbDisplay& display) {
    if (!display.ok()) return "Xvfb is not installed";
    if (std::system("command -v xdotool >/dev/null") != 0) return "xdotool is missing";
    return std::nullopt;
}

// A run that has exited ended as the program ends at its key: exit code 0, the prompt and the
// end screen on standard output, no run-time error.
inline void ExpectNormalEnd(const VeloxInWindow& velox) {
    EXPECT_EQ(velox.ExitCode(), 0) << velox.Err();
    const std::string out = velox.Out();
    EXPECT_TRUE(out == kPrompt + EndScreenBytes())
        << "standard output is not the prompt and the end screen (" << out.size() << " bytes)";
    EXPECT_EQ(velox.Err().find("Runtime error"), std::string::npos) << velox.Err();
    EXPECT_EQ(out.find("Runtime error"), std::string::npos);
}
