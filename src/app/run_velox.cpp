// The intro, standing on an emulated PC, standing on this machine: everything between the
// command line and the program's exit code.

#include "app/run_velox.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "host/exit_codes.h"
#include "host/forced_exit.h"
#include "host/frame_capture.h"
#include "host/key_input.h"
#include "host/options.h"
#include "host/output_failures.h"
#include "host/output_paths.h"
#include "host/sdl_devices.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "host/video_encoder.h"
#include "host/video_progress.h"
#include "host/video_recorder.h"
#include "host/wav_recorder.h"
#include "host/wav_sound_device.h"
#include "host/wav_writer.h"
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
// it plays), else the files as the device (the WAV file, the video's sound track, or both from
// one mix), paced by the virtual clock when headless and by the real one in a window. With
// none of them, the intro plays silently and the kit finds no Sound Blaster. A file that fails
// stays the device: the mix goes on, unwritten.
class SoundOutput {
public:
    // `video`, if given, takes the mix of a headless run.
    void Open(const host::Options& options, const host::SdlDevices* devices, pc::Machine& machine,
              pc::Clock& clock, host::OutputFailures& failures, host::VideoRecorder* video) {
        if (devices) device_ = devices->open_sound(machine.player());
        const bool device_open = device_ && device_->IsOpen();
        if (device_ && !device_open) {
            std::fprintf(stderr, "velox: no sound device opened (%s); the intro plays silently\n",
                         device_->Unavailable().c_str());
        }
        if (!options.audio_out.empty()) {
            const int rate_hz =
                device_open ? device_->Rate_hz() : host::AudioDevice::kWantedRate_hz;
            wav_ = std::make_unique<host::WavWriter>(
                options.audio_out, rate_hz,
                [&failures](const std::string& what) { failures.Report("--audio-out", what); });
        }
        if (device_open) {
            machine.player().ConnectOutput(device_->Rate_hz());
            if (wav_) {
                recorder_ = std::make_unique<host::WavRecorder>(*wav_);
                device_->Record(recorder_.get());
            }
            device_->Resume();
        } else if (wav_ || video) {
            const int rate_hz = wav_ ? wav_->Rate_hz() : host::AudioDevice::kWantedRate_hz;
            std::vector<host::WavSoundDevice::Sink> sinks;
            if (wav_) {
                sinks.push_back([wav = wav_.get()](std::span<const float> s) { wav->Append(s); });
            }
            if (video) {
                sinks.push_back([video](std::span<const float> s) { video->AddSound(s); });
            }
            machine.player().ConnectOutput(rate_hz);
            wav_device_ =
                std::make_unique<host::WavSoundDevice>(machine.player(), rate_hz, std::move(sinks));
            if (options.headless) {
                wav_device_->FollowVirtualClock(static_cast<pc::VirtualClock&>(clock));
            } else {
                wav_device_->FollowRealTime();
            }
        }
    }

    // The players stop before the file they write is finished and put in place.
    void Close() {
        wav_device_.reset();
        device_.reset();
        recorder_.reset();
        wav_.reset();
    }
    ~SoundOutput() { Close(); }

private:
    std::unique_ptr<host::WavWriter> wav_;
    std::unique_ptr<host::WavRecorder> recorder_;
    std::unique_ptr<host::AudioDevice> device_;
    std::unique_ptr<host::WavSoundDevice> wav_device_;
};

// --video-out: the encoder from the video module and the recorder that films the monitor on
// the virtual clock. A file that fails during the run is reported through `failures`.
class VideoOutput {
public:
    // Returns what stops the file before the run ("PATH: reason", or what cannot be loaded or
    // opened), else "".
    std::string Open(const host::Options& options, host::VideoModuleLoader load_module,
                     pc::Machine& machine, pc::Clock& clock, host::OutputFailures& failures) {
        if (!options.headless) return "it records on the virtual clock; add --headless";
        std::string error;
        const host::VideoModule* module = load_module(error);
        if (!module) return "cannot load the video module (" + error + ")";
        const auto container = host::VideoContainerFor(options.video_out);
        encoder_ = module->open(
            {options.video_out, container.value_or(host::VideoContainer::Mp4), options.video_width,
             options.video_height, host::AudioDevice::kWantedRate_hz},
            error);
        if (!encoder_) return error;
        progress_ = std::make_unique<host::VideoProgress>(
            host::VideoProgress::ErrorIsTerminal(),
            host::VideoProgress::OutputSharesErrorTerminal(), options.quit_after_pass);
        recorder_ = std::make_unique<host::VideoRecorder>(
            machine, static_cast<pc::VirtualClock&>(clock), *encoder_, options.video_width,
            options.video_height, *progress_,
            [&failures](const std::string& what) { failures.Report("--video-out", what); });
        return "";
    }
    host::VideoRecorder* Recorder() { return recorder_.get(); }
    // The run has ended: the file finished and put in place.
    void Finish() {
        if (recorder_) recorder_->Finish();
    }

private:
    std::unique_ptr<host::VideoEncoder> encoder_;
    std::unique_ptr<host::VideoProgress> progress_;
    std::unique_ptr<host::VideoRecorder> recorder_;
};

// The program on its own thread while the window runs on this one; whatever ends the
// program's thread (its end, or an exception) ends the window's loop.
// `text_in_window`: the window is the whole monitor, text mode included.
int RunInWindow(const host::Options& options, const host::SdlDevices& devices, pc::Machine& machine,
                Monitor& monitor, bool text_in_window, host::FrameCapture* capture) {
    const std::unique_ptr<host::Screen> window =
        devices.open_window({options.scale, options.fullscreen, text_in_window}, machine);
    monitor.SetWindow(window.get());
    std::atomic<bool> finished{false};
    int exit_code = 0;
    std::exception_ptr failure;
    std::thread program([&] {
        try {
            exit_code = RunProgram(machine);
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
        window->Nudge();
    });
    window->Run([&] { return finished.load(); });
    program.join();
    if (!failure) {
        if (capture) capture->Finish();
        // A person must be able to read the last page; a scripted run never waits.
        if (text_in_window && !options.quit_after_pass && !machine.BreakRequested()) {
            window->HoldUntilDismissed([&] { return machine.BreakRequested(); });
        }
    }
    monitor.SetWindow(nullptr);
    if (failure) std::rethrow_exception(failure);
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
    // Before the sound, which it takes: a video that cannot even be started stops the run.
    VideoOutput video;
    if (!options.video_out.empty()) {
        const std::string problem = video.Open(options, load_video, machine, *clock, failures);
        if (!problem.empty()) {
            failures.Report("--video-out", problem);
            return host::exit_code::kOutputFailed;
        }
    }
    SoundOutput sound;
    sound.Open(options, devices, machine, *clock, failures, video.Recorder());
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
    }
    std::unique_ptr<QuitAfter> quit_after;
    if (options.quit_after_pass) {
        quit_after = std::make_unique<QuitAfter>(machine, *options.quit_after_pass);
        probes.Add(quit_after.get());
    }
    if (video.Recorder()) probes.Add(video.Recorder());
    if (observer) probes.Add(observer);
    machine.AttachProbe(&probes);

    // With the window as the keyboard too, the end of standard input answers nothing.
    host::KeyInput keys(machine, terminal.InputIsTerminal(), !text_in_window);
    const int exit_code = options.headless ? RunProgram(machine)
                                           : RunInWindow(options, *devices, machine, monitor,
                                                         text_in_window, capture.get());
    if (options.headless && capture) capture->Finish();
    video.Finish();
    sound.Close();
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
