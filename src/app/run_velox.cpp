// The intro, standing on an emulated PC, standing on this machine: everything between the
// command line and the program's exit code.

#include "app/run_velox.h"

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "host/frame_capture.h"
#include "host/key_input.h"
#include "host/options.h"
#include "host/sdl_devices.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "host/wav_recorder.h"
#include "host/wav_sound_device.h"
#include "host/wav_writer.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

constexpr int kNoWindowExitCode = 1;  // no display, or no window and sound module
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
        if (window_) window_->ShowText(screen);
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

int RunProgram(pc::Machine& machine) {
    try {
        Intro();
    } catch (const pc::ProgramEnd& end) {
        // However the program ended (a break, a run-time error), its music ends with it.
        machine.player().Stop();
        return end.exit_code;
    }
}

// Where the music goes: the SDL audio device when one opens (with --audio-out recording what
// it plays), else the WAV file alone as the device, paced by the virtual clock when headless
// and by the real one in a window. With neither, the intro plays silently and the kit finds
// no Sound Blaster.
class SoundOutput {
public:
    // Returns an error line for a WAV file that cannot be written, else "".
    std::string Open(const host::Options& options, const host::SdlDevices* devices,
                     pc::Machine& machine, pc::Clock& clock) {
        if (devices) device_ = devices->open_sound(machine.player());
        const bool device_open = device_ && device_->IsOpen();
        if (!options.audio_out.empty()) {
            const int rate_hz =
                device_open ? device_->Rate_hz() : host::AudioDevice::kWantedRate_hz;
            wav_ = std::make_unique<host::WavWriter>(options.audio_out, rate_hz);
            if (!wav_->Error().empty()) return "velox: --audio-out: " + wav_->Error() + "\n";
        }
        if (device_open) {
            machine.player().ConnectOutput(device_->Rate_hz());
            if (wav_) {
                recorder_ = std::make_unique<host::WavRecorder>(*wav_);
                device_->Record(recorder_.get());
            }
            device_->Resume();
        } else if (wav_) {
            machine.player().ConnectOutput(wav_->Rate_hz());
            wav_device_ = std::make_unique<host::WavSoundDevice>(machine.player(), *wav_);
            if (options.headless) {
                wav_device_->FollowVirtualClock(static_cast<pc::VirtualClock&>(clock));
            } else {
                wav_device_->FollowRealTime();
            }
        }
        return "";
    }

private:
    // Destroyed bottom up: the players stop before the file they write is finished.
    std::unique_ptr<host::WavWriter> wav_;
    std::unique_ptr<host::WavRecorder> recorder_;
    std::unique_ptr<host::AudioDevice> device_;
    std::unique_ptr<host::WavSoundDevice> wav_device_;
};

}  // namespace

int RunVelox(const host::Options& options, host::SdlDevicesLoader load_devices,
             pc::Probe* observer) {
    const host::SdlDevices* devices = nullptr;
    if (!options.headless) {
        std::string error;
        devices = load_devices(error);
        if (!devices) {
            std::fprintf(stderr,
                         "velox: cannot load the window and sound module (%s); run with "
                         "--headless to play without them\n",
                         error.c_str());
            return kNoWindowExitCode;
        }
        if (const auto reason = devices->probe_display()) {
            std::fprintf(stderr,
                         "velox: no display to open a window on (%s); run with --headless to "
                         "play without one\n",
                         reason->c_str());
            return kNoWindowExitCode;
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
    SoundOutput sound;
    if (const std::string error = sound.Open(options, devices, machine, *clock); !error.empty()) {
        std::fputs(error.c_str(), stderr);
        return 2;
    }
    machine.player().WarmUp();
    const bool text_in_window =
        !options.headless && host::ResolveConsole(options, terminal.InputIsTerminal(),
                                                  terminal.OutputIsTerminal()) ==
                                 host::ConsoleChoice::Window;
    Monitor monitor(terminal, !text_in_window);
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
    if (observer) probes.Add(observer);
    machine.AttachProbe(&probes);

    host::SignalWatch signals(machine, [&terminal](int exit_code) {
        // The program is stuck outside the machine (a write nobody takes): no unwinding
        // can reach it, so end here. The music and the window end with the process.
        terminal.RestoreInputMode();
        std::_Exit(exit_code);
    });
    // With the window as the keyboard too, the end of standard input answers nothing.
    host::KeyInput keys(machine, terminal.InputIsTerminal(), !text_in_window);

    if (options.headless) {
        const int exit_code = RunProgram(machine);
        if (capture) capture->Finish();
        return exit_code;
    }

    const std::unique_ptr<host::Screen> window =
        devices->open_window({options.scale, options.fullscreen, text_in_window}, machine);
    monitor.SetWindow(window.get());
    std::atomic<bool> finished{false};
    int exit_code = 0;
    std::thread program([&] {
        exit_code = RunProgram(machine);
        finished.store(true);
        window->Nudge();
    });
    window->Run([&] { return finished.load(); });
    program.join();
    if (capture) capture->Finish();
    // A person must be able to read the last page; a scripted run never waits.
    if (text_in_window && !options.quit_after_pass && !machine.BreakRequested()) {
        window->HoldUntilDismissed([&] { return machine.BreakRequested(); });
    }
    monitor.SetWindow(nullptr);
    return exit_code;
}
