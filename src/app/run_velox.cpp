// The intro, standing on an emulated PC, standing on this machine: everything between the
// command line and the program's exit code.

#include "app/run_velox.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/output_fates.h"
#include "app/output_paths.h"
#include "app/run_program.h"
#include "app/sound_output.h"
#include "app/video_output.h"
#include "host/files/frame_capture.h"
#include "host/files/output_failures.h"
#include "host/modules/sdl_devices.h"
#include "host/process/exit_codes.h"
#include "host/process/forced_exit.h"
#include "host/terminal/key_input.h"
#include "host/terminal/signals.h"
#include "host/terminal/terminal.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

constexpr std::uint8_t kQuitKey = 0x39;  // the space bar

// The monitor: the window for the graphics mode, and for text either the terminal or the
// window as well.
class Monitor final : public pc::Display {
public:
    Monitor(host::Terminal& terminal, bool text_on_terminal)
        : terminal_(terminal), text_on_terminal_(text_on_terminal) {}
    void SetWindow(host::Screen* window) { window_ = window; }
    void ModeSet(std::uint8_t mode) override {
        if (window_) window_->ModeSet(mode);
        if (mode == pc::kModeText80x25 && text_on_terminal_) terminal_.ClearScreen();
    }
    void Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) override {
        if (window_) window_->Scanout(pixels, dac);
    }
    void ShowText(const pc::TextScreen& screen) override {
        if (window_ && !text_on_terminal_) window_->ShowText(screen);
    }

private:
    host::Terminal& terminal_;
    const bool text_on_terminal_;
    host::Screen* window_ = nullptr;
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

// The program on its own thread while the window runs on this one; whatever ends the
// program's thread (its end, or an exception) ends the window's loop.
// `text_in_window`: the window is the whole monitor, text mode included.
// `finish_outputs` finishes the files the options write, once the program has ended.
int RunInWindow(const host::Options& options, const host::SdlDevices& devices, pc::Machine& machine,
                Monitor& monitor, bool text_in_window,
                std::optional<host::ForcedExit::HoldOff>& finishing,
                const std::function<void()>& finish_outputs) {
    const std::unique_ptr<host::Screen> window = devices.open_window(
        {options.scale, options.fullscreen, text_in_window, options.monitor, options.present},
        machine);
    monitor.SetWindow(window.get());
    std::atomic<bool> finished{false};
    int exit_code = 0;
    std::exception_ptr failure;
    std::thread program([&] {
        try {
            exit_code = RunProgram(machine, [&finishing] { finishing.emplace(); });
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
        window->Nudge();
    });
    window->Run([&] { return finished.load(); });
    program.join();
    if (!failure) {
        // Finished before the last page waits for its reader: a window lost meanwhile, or
        // a stop request given up on, loses nothing.
        finish_outputs();
        // A person must be able to read the last page; a scripted run never waits.
        if (text_in_window && !options.quit_after_pass && !machine.BreakRequested()) {
            window->HoldUntilDismissed([&] { return machine.BreakRequested(); });
        }
    }
    monitor.SetWindow(nullptr);
    if (failure) std::rethrow_exception(failure);
    // Lost on the last page, after the program's own end: the run still ends for the loss.
    if (window->Lost()) return host::exit_code::kNoWindow;
    return exit_code;
}

int Run(const host::Options& options, host::SdlDevicesLoader load_devices, pc::Probe* observer,
        host::VideoModuleLoader load_video) {
    const host::SdlDevices* devices = nullptr;
    if (!options.headless) {
        std::string error;
        devices = load_devices(error);
        if (!devices) {
            std::fprintf(stderr,
                         "velox: cannot load the window and sound module (%s); run with "
                         "--headless to play without them\n",
                         error.c_str());
            return host::exit_code::kNoWindow;
        }
        if (const auto reason = devices->probe_display()) {
            std::fprintf(stderr,
                         "velox: no display to open a window on (%s); run with --headless to "
                         "play without one\n",
                         reason->c_str());
            return host::exit_code::kNoWindow;
        }
    }

    host::Terminal terminal;
    std::unique_ptr<pc::Clock> clock;
    if (options.headless) {
        clock = std::make_unique<pc::VirtualClock>();
    } else {
        clock = std::make_unique<pc::RealClock>();
    }
    pc::Machine machine(*clock, terminal);
    // Watching from here on, so that no wait while the outputs open, and none while they
    // are finished at the end, holds a stop request back.
    host::SignalWatch signals(machine, terminal, [](int exit_code) {
        // The program is stuck outside the machine (a write nobody takes): no unwinding
        // can reach it, so end here. The music and the window end with the process.
        host::ForcedExit::Now(exit_code);
    });
    host::OutputFailures failures;
    app::OutputFates fates;
    // Before the sound, which it takes: a video that cannot even be started stops the run.
    app::VideoOutput video;
    if (!options.video_out.empty()) {
        const std::string problem = video.Open(options, load_video, machine, *clock, failures);
        if (!problem.empty()) {
            failures.Report("--video-out", problem);
            return host::exit_code::kOutputFailed;
        }
        fates.Add("--video-out", options.video_out);
    }
    app::SoundOutput sound;
    sound.Open(options, devices, machine, *clock, failures, video.Recorder());
    if (!options.audio_out.empty()) fates.AddUnlessDevice("--audio-out", options.audio_out);
    machine.player().WarmUp();
    const bool text_in_window =
        !options.headless &&
        host::ResolveConsole(options, terminal.InputIsTerminal(), terminal.OutputIsTerminal()) ==
            host::ConsoleChoice::Window;
    Monitor monitor(terminal, !text_in_window);
    machine.vga().AttachDisplay(&monitor);

    Probes probes;
    std::unique_ptr<host::FrameCapture> capture;
    if (!options.capture_dir.empty()) {
        capture = std::make_unique<host::FrameCapture>(
            options.capture_dir, machine,
            [&failures](const std::string& what) { failures.Report("--capture", what); });
        probes.Add(capture.get());
        fates.Add("--capture", options.capture_dir);
    }
    std::unique_ptr<QuitAfter> quit_after;
    if (options.quit_after_pass) {
        quit_after = std::make_unique<QuitAfter>(machine, *options.quit_after_pass);
        probes.Add(quit_after.get());
    }
    if (video.Recorder()) probes.Add(video.Recorder());
    if (observer) probes.Add(observer);
    machine.AttachProbe(&probes);

    // The keys come last, once everything a key could reach is in place: the first one may
    // answer the prompt at once. With the window as the keyboard too, the end of standard
    // input answers nothing.
    host::KeyInput keys(machine, terminal.InputIsTerminal(), !text_in_window);
    std::optional<host::ForcedExit::HoldOff> finishing;
    bool outputs_finished = false;
    const auto finish_outputs = [&] {
        if (capture) capture->Finish();
        video.Finish();
        sound.Close();
        fates.Settle(machine.BreakRequested(), failures);
        outputs_finished = true;
        finishing.reset();
    };
    const int exit_code = options.headless
                              ? RunProgram(machine, [&finishing] { finishing.emplace(); })
                              : RunInWindow(options, *devices, machine, monitor, text_in_window,
                                            finishing, finish_outputs);
    if (!outputs_finished) finish_outputs();
    return failures.ExitCode(exit_code);
}

}  // namespace

int RunVelox(const host::Options& options, host::SdlDevicesLoader load_devices, pc::Probe* observer,
             host::VideoModuleLoader load_video) {
    // Before any thread exists, so that none of them takes a stop request it does not watch
    // for: SDL's and the sound server's threads start while the window module loads.
    host::SignalWatch::BlockStopSignals();
    if (const auto problem = host::CheckOutputPaths(options)) {
        std::fputs(problem->c_str(), stderr);
        return host::exit_code::kUsage;
    }
    // Every way out of here unwinds: the terminal is put back and the temporary files go.
    try {
        return Run(options, load_devices, observer, load_video);
    } catch (const host::NoWindow& error) {
        std::fprintf(stderr, "velox: cannot open a window: %s\n", error.what());
        return host::exit_code::kNoWindow;
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "velox: the system refused a thread the run needs (%s)\n",
                     error.what());
        return host::exit_code::kNoResources;
    } catch (const std::bad_alloc&) {
        std::fputs("velox: out of memory\n", stderr);
        return host::exit_code::kNoResources;
    }
}
