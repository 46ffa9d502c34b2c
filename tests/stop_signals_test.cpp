// Ctrl-C, Ctrl-\ and the system's stop requests end velox in every phase of its run (the
// sound question, the intro, the fade, the end screen) with the exit code each calls for, no
// run-time error report and nothing left behind, even when the program is stuck writing
// to a reader that takes nothing and the run is ended without waiting for it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "app/run_velox.h"
#include "pc/machine.h"
#include "run_velox.h"
#include "velox_in_window.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

enum class Phase { Prompt, StuckAtPrompt, StuckAtPromptAskedTwice, Intro, Fade, StuckEndScreen };

struct Ending {
    int exit_code = -1;  // -1: killed, or did not end in time
    std::string err;
    std::vector<std::string> left_behind;  // files other than the captured output
};

std::optional<int> AwaitExit(pid_t pid, steady_clock::duration limit) {
    const auto deadline = steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

// Starts velox --headless in `dir` with the given standard input and output, and a key
// press in pass `quit_after` if given.
pid_t Launch(const fs::path& dir, int input, int output, const char* quit_after = nullptr) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        const int err = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        if (quit_after) {
            ::execl(VELOX_BINARY, VELOX_BINARY, "--headless", "--quit-after", quit_after,
                    static_cast<char*>(nullptr));
        } else {
            ::execl(VELOX_BINARY, VELOX_BINARY, "--headless", static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    return pid;
}

// The fade passes by in no wall time headless: the signal is raised from inside it, by a
// listener on the program's diagnostic channel, which holds the fade until the break has
// been asked for. The child exits 99 if the fade went on after the signal.
constexpr int kSignalledFadePass = 10;

pid_t LaunchStoppedInTheFade(const fs::path& dir, int signal_number) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    const int err = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    struct SignalInTheFade final : pc::Probe {
        int signal_number = 0;
        int last_fade_pass = 0;
        void At(pc::ProbePoint point, int n) override {
            if (point != pc::ProbePoint::FadePassEnd) return;
            last_fade_pass = n;
            if (n != kSignalledFadePass) return;
            ::kill(::getpid(), signal_number);
            const auto deadline = steady_clock::now() + std::chrono::seconds(10);
            while (!pc::Machine::Current().BreakRequested() && steady_clock::now() < deadline) {
                std::this_thread::sleep_for(milliseconds(1));
            }
        }
    } probe;
    probe.signal_number = signal_number;
    host::Options options;
    options.headless = true;
    options.quit_after_pass = 3;
    const int exit_code = ::RunVelox(options, &host::LinkedSdlDevices, &probe);
    ::_exit(probe.last_fade_pass == kSignalledFadePass ? exit_code : 99);
}

Ending Stop(Phase phase, int signal_number) {
    ScratchDir dir;
    Ending ending;
    std::optional<int> exit_code;
    // The module file is written just before the question and erased once it is answered.
    const auto module_file_written = [&] {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "out.txt" && name != "err.txt") return true;
        }
        return false;
    };
    switch (phase) {
        case Phase::Prompt:
        case Phase::Intro: {
            // At the prompt the answer never comes (input stays open, empty); in the intro it
            // came at once (input at its end answers "n").
            int input[2];
            EXPECT_EQ(::pipe(input), 0);
            if (phase == Phase::Intro) ::close(input[1]);
            const int output = ::open((dir.path() / "out.txt").c_str(), O_WRONLY | O_CREAT, 0644);
            const pid_t pid = Launch(dir.path(), input[0], output);
            ::close(input[0]);
            ::close(output);
            if (phase == Phase::Intro) {
                std::this_thread::sleep_for(milliseconds(500));
            } else {
                EXPECT_TRUE(WaitFor(module_file_written));
            }
            ::kill(pid, signal_number);
            exit_code = AwaitExit(pid, std::chrono::seconds(20));
            if (phase != Phase::Intro) ::close(input[1]);
            break;
        }
        case Phase::StuckAtPrompt:
        case Phase::StuckAtPromptAskedTwice: {
            // Standard output is a full pipe nobody reads: the question blocks in its write
            // with the module file on disk, and the break is given up on after a while, or at
            // once when it is asked for again.
            int output[2];
            EXPECT_EQ(::pipe(output), 0);
            const int capacity = ::fcntl(output[1], F_SETPIPE_SZ, 4096);
            const std::string filler(std::size_t(std::max(capacity, 0)), 'x');
            EXPECT_EQ(::write(output[1], filler.data(), filler.size()), ssize_t(filler.size()));
            int input[2];
            EXPECT_EQ(::pipe(input), 0);
            const pid_t pid = Launch(dir.path(), input[0], output[1]);
            ::close(input[0]);
            ::close(output[1]);
            EXPECT_TRUE(WaitFor(module_file_written));
            ::kill(pid, signal_number);
            if (phase == Phase::StuckAtPromptAskedTwice) {
                std::this_thread::sleep_for(milliseconds(200));
                ::kill(pid, signal_number);
            }
            exit_code = AwaitExit(pid, std::chrono::seconds(20));
            ::close(input[1]);
            ::close(output[0]);
            break;
        }
        case Phase::Fade:
            exit_code = AwaitExit(LaunchStoppedInTheFade(dir.path(), signal_number),
                                  std::chrono::seconds(20));
            break;
        case Phase::StuckEndScreen: {
            // Standard output is a one-page pipe nobody reads: the end screen fills it and the
            // program blocks in its write, where no break can reach it.
            int output[2];
            EXPECT_EQ(::pipe(output), 0);
            const int capacity = ::fcntl(output[1], F_SETPIPE_SZ, 4096);
            const int input = ::open("/dev/null", O_RDONLY);
            const pid_t pid = Launch(dir.path(), input, output[1], "3");
            ::close(input);
            ::close(output[1]);
            EXPECT_TRUE(WaitFor([&] {
                int queued = 0;
                return ::ioctl(output[0], FIONREAD, &queued) == 0 && queued >= capacity;
            }));
            ::kill(pid, signal_number);
            exit_code = AwaitExit(pid, std::chrono::seconds(20));
            ::close(output[0]);
            break;
        }
    }
    ending.exit_code = exit_code.value_or(-1);
    ending.err = ReadFile(dir.path() / "err.txt");
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "out.txt" && name != "err.txt") ending.left_behind.push_back(name);
    }
    return ending;
}

struct StopCase {
    Phase phase;
    const char* phase_name;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.phase_name; }
};

class StopSignals : public testing::TestWithParam<StopCase> {};

TEST_P(StopSignals, EndTheRunWithTheirOwnExitCodesNoReportAndNothingLeft) {
    const std::pair<int, int> signals[] = {
        {SIGINT, 255}, {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGQUIT, 128 + SIGQUIT}};
    for (const auto& [signal_number, exit_code] : signals) {
        const Ending ending = Stop(GetParam().phase, signal_number);
        EXPECT_EQ(ending.exit_code, exit_code)
            << GetParam().phase_name << ", signal " << signal_number;
        EXPECT_EQ(ending.err.find("Runtime error"), std::string::npos) << ending.err;
        EXPECT_TRUE(ending.left_behind.empty()) << ending.left_behind.front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachPhase, StopSignals,
    testing::Values(StopCase{Phase::Prompt, "at the sound question"},
                    StopCase{Phase::StuckAtPrompt, "stuck writing the sound question"},
                    StopCase{Phase::StuckAtPromptAskedTwice,
                             "stuck writing the sound question, asked twice"},
                    StopCase{Phase::Intro, "in the intro"}, StopCase{Phase::Fade, "in the fade"},
                    StopCase{Phase::StuckEndScreen, "stuck writing the end screen"}),
    [](const testing::TestParamInfo<StopCase>& info) {
        switch (info.param.phase) {
            case Phase::Prompt:
                return std::string("Prompt");
            case Phase::StuckAtPrompt:
                return std::string("StuckAtPrompt");
            case Phase::StuckAtPromptAskedTwice:
                return std::string("StuckAtPromptAskedTwice");
            case Phase::Intro:
                return std::string("Intro");
            case Phase::Fade:
                return std::string("Fade");
            case Phase::StuckEndScreen:
                return std::string("StuckEndScreen");
        }
        return std::string();
    });

// A stop request that comes while a windowed run starts (the module loading, the display
// probed, SDL starting its threads) is not lost: no thread takes it but the program's own
// watch, which may only start later. One that comes before the program has taken its
// signals over at all ends it by the signal's own default action, which is not lost either.
TEST(StopSignalsInAWindow, ARequestInTheFirstMomentsEndsTheRun) {
    XvfbDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb is not installed";
    const std::pair<int, int> signals[] = {{SIGINT, 255}, {SIGTERM, 128 + SIGTERM}};
    for (const int delay_ms : {0, 1, 2, 5, 10, 20, 50, 100, 200}) {
        for (const auto& [signal_number, exit_code] : signals) {
            ScratchDir dir;
            VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy", "");
            // From the moment the shell has become velox.
            const std::string exe = "/proc/" + std::to_string(velox.pid()) + "/exe";
            ASSERT_TRUE(WaitFor([&] {
                std::error_code failed;
                return fs::read_symlink(exe, failed) == fs::path(VELOX_BINARY);
            }));
            std::this_thread::sleep_for(milliseconds(delay_ms));
            ::kill(velox.pid(), signal_number);
            ASSERT_TRUE(velox.WaitForExit(std::chrono::seconds(20)))
                << "signal " << signal_number << " after " << delay_ms
                << " ms was lost; the run stands at:\n"
                << velox.Stacks();
            EXPECT_TRUE(velox.ExitCode() == exit_code || velox.EndingSignal() == signal_number)
                << "signal " << signal_number << " after " << delay_ms << " ms: exit code "
                << velox.ExitCode() << "\n"
                << velox.Err();
        }
    }
}

}  // namespace
