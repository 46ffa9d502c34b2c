#pragma once
// The window and the sound device: the only parts of the host that need SDL2. They are built
// into a module of their own, loaded when a run first needs them, so that a headless run maps
// none of the libraries SDL2 brings with it (X11, Wayland, PulseAudio, ALSA and theirs).

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "host/monitor/monitor_look.h"
#include "host/monitor/refresh_blend.h"
#include "pc/machine.h"
#include "pc/player_kit.h"
#include "pc/vga.h"

namespace host {

struct WindowSettings {
    int scale = 0;  // 0: a default that suits the desktop
    bool fullscreen = false;
    // The window is the whole monitor: text mode shows in it as well, not only mode 13h.
    bool text_mode = false;
    MonitorChoice monitor = MonitorChoice::Automatic;
    PresentChoice present = PresentChoice::Latest;
};

// Thrown by SdlDevices::open_window when no window opens after all (the display refused it).
struct NoWindow : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The window that plays the VGA monitor (see window.h).
class Screen : public pc::Display {
public:
    // Main thread: runs the window until `finished` says the program has ended.
    virtual void Run(const std::function<bool()>& finished) = 0;
    // Main thread, after Run: keeps the last screen on show until a key is pressed, the
    // window is closed or `stop` says so.
    virtual void HoldUntilDismissed(const std::function<bool()>& stop) = 0;
    // Any thread: ends Run's wait early.
    virtual void Nudge() = 0;
    // Main thread: true once the window was lost (destroyed from outside); the run then
    // ends with exit_code::kNoWindow.
    virtual bool Lost() const = 0;
};

// Where a mix goes, a chunk of mono samples at a time.
using SoundSink = std::function<void(std::span<const float> samples)>;

// The sound card's way out to the host (see sound_device.h).
class AudioDevice {
public:
    static constexpr int kWantedRate_hz = pc::PlayerKit::kDefaultOutputRate_hz;

    virtual ~AudioDevice() = default;
    virtual bool IsOpen() const = 0;
    // Why no device is open, in a few words ("" when one is).
    virtual std::string Unavailable() const = 0;
    virtual int Rate_hz() const = 0;
    // Also hands every chunk played to `sink`, on the audio thread: it must not wait.
    // Call before Resume().
    virtual void Record(SoundSink sink) = 0;
    virtual void Resume() = 0;
};

struct SdlDevices {
    // A one-line reason when no window can be opened (no display), else nothing.
    std::optional<std::string> (*probe_display)();
    std::unique_ptr<Screen> (*open_window)(const WindowSettings& settings, pc::Machine& machine);
    // Opens the device paused; with no device it stays closed and the intro plays silently.
    std::unique_ptr<AudioDevice> (*open_sound)(pc::PlayerKit& kit);
};

// Finds the devices when a run needs them: returns nullptr and sets `error` when it cannot.
using SdlDevicesLoader = const SdlDevices* (*)(std::string& error);

// The devices linked into this program, for programs that link the SDL part (tests).
const SdlDevices* LinkedSdlDevices(std::string& error);

}  // namespace host

// The module's one entry point.
extern "C" const host::SdlDevices* velox_sdl_devices();
