// The sound device going away while the intro plays, on a private PulseAudio server: the
// server killed or shut down, the output unplugged with or without another to move to, the
// server frozen; and a server frozen before the program starts. The intro goes on (silently,
// or on the other output), ends at its key, shows the end screen and exits normally.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "velox_in_window.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A PulseAudio server of the test's own, with null sinks (outputs that play into nothing),
// reached through a socket in `dir`. Its configuration, cookie and runtime files stay in `dir`.
class PulseServer {
public:
    PulseServer(const fs::path& dir, const std::vector<std::string>& sinks) : dir_(dir) {
        fs::create_directories(dir);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("HOME", dir.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            const std::string log = (dir / "server.log").string();
            if (!std::freopen(log.c_str(), "w", stderr) ||
                !std::freopen("/dev/null", "w", stdout)) {
                ::_exit(127);
            }
            // -n: no default script (no hardware, no desktop modules); the system-wide mode stays
            // off, and as root the server only warns about it.
            std::vector<std::string> args{"pulseaudio",          "-n",
                                          "--daemonize=no",      "--system=false",
                                          "--exit-idle-time=-1", "--use-pid-file=false",
                                          "--log-target=stderr"};
            for (const std::string& sink : sinks) {
                args.push_back("--load=module-null-sink sink_name=" + sink);
            }
            args.push_back("--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                           (dir / "native").string());
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execvp("pulseaudio", argv.data());
            ::_exit(127);
        }
        ready_ = WaitUntil(
                     [&] {
                         if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                             pid_ = -1;
                             return true;
                         }
                         return std::system((Env() + " pactl info >/dev/null 2>&1").c_str()) == 0;
                     },
                     20s) &&
                 pid_ > 0;
        if (ready_ && !sinks.empty()) Pactl("set-default-sink " + sinks.front());
    }
    ~PulseServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);  // a frozen server cannot act on anything else
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ready() const { return ready_; }
    std::string Log() const { return ReadFile(dir_ / "server.log"); }
    // What a client needs in its environment to reach this server and no other.
    std::string Env() const {
        return "PULSE_SERVER=unix:" + (dir_ / "native").string() + " HOME='" + dir_.string() +
               "' XDG_RUNTIME_DIR='" + dir_.string() + "'";
    }
    std::string Pactl(const std::string& args) const {
        return CaptureOutput(Env() + " pactl " + args + " 2>&1");
    }
    // The sink each playing stream is on, by name, one line each.
    std::string StreamSinks() const {
        return CaptureOutput(Env() +
                             " pactl list sink-inputs 2>/dev/null | sed -n 's/^\\s*Sink: //p' | "
                             "while read index; do " +
                             Env() +
                             " pactl list short sinks | "
                             "awk -v i=$index '$1 == i { print $2 }'; done");
    }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // Removes a sink as unplugging the device behind it would.
    std::string Unplug(const std::string& sink) const {
        return Pactl("unload-module $(" + Env() +
                     " pactl list short modules | awk -F '\t' "
                     "'$3 == \"sink_name=" +
                     sink + "\" { print $1 }')");
    }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

enum class Loss {
    ServerKilled,
    ServerShutDown,
    ServerFrozen,
    OnlyOutputUnplugged,
    OutputUnpluggedBesideAnother,
    ServerFrozenBeforeTheStart,
};

struct LossCase {
    const char* name;
    Loss loss;
    friend void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }
};

class AudioDeviceLoss : public testing::TestWithParam<LossCase> {};

// The fade and the end screen's pauses take some seconds; 60 only stops a hang.
void ExpectExitAndNormalEnd(VeloxInWindow& velox) {
    const bool exited = velox.WaitForExit(60s);
    ASSERT_TRUE(exited) << "velox did not end; it stands at:\n" << velox.Stacks();
    ExpectNormalEnd(velox);
}

TEST_P(AudioDeviceLoss, TheIntroGoesOnAndEndsNormally) {
    if (std::system("command -v pulseaudio >/dev/null && command -v pactl >/dev/null") != 0) {
        GTEST_SKIP() << "PulseAudio (pulseaudio, pactl) is not installed";
    }
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    const Loss loss = GetParam().loss;
    ScratchDir scratch;
    const bool second_output = loss == Loss::OutputUnpluggedBesideAnother;
    std::vector<std::string> sinks{"speakers"};
    if (second_output) sinks.push_back("headphones");
    PulseServer server(scratch.path() / "pulse", sinks);
    ASSERT_TRUE(server.ready()) << "the PulseAudio server did not start:\n" << server.Log();

    if (loss == Loss::ServerFrozenBeforeTheStart) server.Signal(SIGSTOP);

    const fs::path run_dir = scratch.path() / "run";
    fs::create_directories(run_dir);
    // The key arrives at pass 490, about 7 s into the frame loop: the loss comes well before.
    VeloxInWindow velox(run_dir, display.name(), "SDL_AUDIODRIVER=pulseaudio " + server.Env(),
                        "--scale 1 --quit-after 490 --console terminal", "y");
    const std::string window = velox.WaitForWindow(60s);
    ASSERT_FALSE(window.empty()) << velox.NoWindowReport();
    if (loss == Loss::ServerFrozenBeforeTheStart) {
        // The intro started without sound; it ends at its key as before.
        ExpectExitAndNormalEnd(velox);
        return;
    }
    // The music plays on the server before it goes away.
    std::string playing;
    ASSERT_TRUE(WaitUntil([&] { return !(playing = server.StreamSinks()).empty(); }, 10s))
        << "velox opened no stream on the server:\n"
        << server.Pactl("list sink-inputs");
    EXPECT_EQ(playing, "speakers\n");
    std::this_thread::sleep_for(1s);

    switch (loss) {
        case Loss::ServerKilled:
            server.Signal(SIGKILL);
            break;
        case Loss::ServerShutDown:
            server.Signal(SIGTERM);
            break;
        case Loss::ServerFrozen:
            server.Signal(SIGSTOP);
            break;
        case Loss::ServerFrozenBeforeTheStart:
            break;
        case Loss::OnlyOutputUnplugged:
        case Loss::OutputUnpluggedBesideAnother:
            ASSERT_EQ(server.Unplug("speakers"), "");
            break;
    }
    if (second_output) {
        // The server moves the stream to the output that is left, and it plays on there.
        EXPECT_TRUE(WaitUntil([&] { return server.StreamSinks() == "headphones\n"; }, 5s))
            << "the stream is on: " << server.StreamSinks();
    }

    ExpectExitAndNormalEnd(velox);
}

INSTANTIATE_TEST_SUITE_P(
    Pulse, AudioDeviceLoss,
    testing::Values(LossCase{"ServerKilled", Loss::ServerKilled},
                    LossCase{"ServerShutDown", Loss::ServerShutDown},
                    LossCase{"ServerFrozen", Loss::ServerFrozen},
                    LossCase{"OnlyOutputUnplugged", Loss::OnlyOutputUnplugged},
                    LossCase{"OutputUnpluggedBesideAnother", Loss::OutputUnpluggedBesideAnother},
                    LossCase{"ServerFrozenBeforeTheStart", Loss::ServerFrozenBeforeTheStart}),
    [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
