// velox: the intro, standing on an emulated PC, standing on this machine.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "host/frame_capture.h"
#include "host/key_input.h"
#include "host/options.h"
#include "host/signals.h"
#include "host/standard_handles.h"
#include "host/terminal.h"
#include "host/window.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

constexpr int kNoDisplayExitCode = 1;
constexpr std::uint8_t kQuitKey = 0x39;  // the space bar

// The monitor: the window for the graphics mode, the terminal for text.
class Monitor final : public pc::Display {
public:
    explicit Monitor(host::Terminal& terminal) : terminal_(terminal) {}
    void SetWindow(host::Window* window) { window_ = window; }
    void ModeSet(std::uint8_t mode) override {
        if (window_) window_->ModeSet(mode);
        if (mode == pc::kModeText80x25) terminal_.ClearScreen();
    }
    void Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) override {
        if (window_) window_->Scanout(pixels, dac);
    }

private:
    host::Terminal& terminal_;
    host::Window* window_ = nullptr;
};

// Everyone who listens on the diagnostic channel.
class Probes final : public pc::Probe {
public:
    void Add(pc::Probe* probe) { probes_.push_back(probe); }
    void At(pc::ProbePoint point, int n) override {
        for (pc::Probe* probe : probes_) probe->At(point, n);
    }

private:
    std::vector<pc::Probe*> probes_;
};

// --quit-after N: a key press and its release arrive during pass N.
class QuitAfter final : public pc::Probe {
public:
    QuitAfter(pc::Machine& machine, int pass) : machine_(machine), pass_(pass) {}
    void At(pc::ProbePoint point, int n) override {
        if (point != pc::ProbePoint::PassStart || n != pass_) return;
        machine_.SendKey(kQuitKey);
        machine_.SendKey(kQuitKey | pc::kBreakBit);
    }

private:
    pc::Machine& machine_;
    int pass_;
};

int RunProgram() {
    try {
        Intro();
    } catch (const pc::ProgramEnd& end) {
        return end.exit_code;
    }
}

}  // namespace

int main(int argc, char** argv) {
    host::ReserveStandardHandles();
    const host::ParseResult parsed =
        host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.message_is_error ? stderr : stdout);
        return parsed.exit_code;
    }
    const host::Options& options = *parsed.options;

    if (!options.headless) {
        if (const auto reason = host::Window::ProbeDisplay()) {
            std::fprintf(stderr,
                         "velox: no display to open a window on (%s); run with --headless to "
                         "play without one\n",
                         reason->c_str());
            return kNoDisplayExitCode;
        }
    }

    host::SignalWatch::BlockStopSignals();
    host::Terminal terminal;
    std::unique_ptr<pc::Clock> clock;
    if (options.headless) {
        clock = std::make_unique<pc::VirtualClock>();
    } else {
        clock = std::make_unique<pc::RealClock>();
    }
    pc::Machine machine(*clock, terminal);
    Monitor monitor(terminal);
    machine.vga().AttachDisplay(&monitor);

    Probes probes;
    std::unique_ptr<host::FrameCapture> capture;
    if (!options.capture_dir.empty()) {
        capture = std::make_unique<host::FrameCapture>(options.capture_dir, machine);
        if (!capture->Error().empty()) {
            std::fprintf(stderr, "velox: --capture: %s\n", capture->Error().c_str());
            return 2;
        }
        probes.Add(capture.get());
    }
    std::unique_ptr<QuitAfter> quit_after;
    if (options.quit_after_pass) {
        quit_after = std::make_unique<QuitAfter>(machine, *options.quit_after_pass);
        probes.Add(quit_after.get());
    }
    machine.AttachProbe(&probes);

    host::SignalWatch signals(machine);
    host::KeyInput keys(machine, terminal.InputIsTerminal());

    if (options.headless) return RunProgram();

    host::Window window({options.scale, options.fullscreen}, machine);
    monitor.SetWindow(&window);
    std::atomic<bool> finished{false};
    int exit_code = 0;
    std::thread program([&] {
        exit_code = RunProgram();
        finished.store(true);
        window.Nudge();
    });
    window.Run([&] { return finished.load(); });
    program.join();
    monitor.SetWindow(nullptr);
    return exit_code;
}
