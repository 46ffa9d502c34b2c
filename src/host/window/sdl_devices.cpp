#include "host/modules/sdl_devices.h"

#include <SDL.h>

#include "host/sound/sound_device.h"
#include "host/window/display_setup.h"
#include "host/window/window.h"

namespace host {

namespace {

std::unique_ptr<Screen> OpenWindow(const WindowSettings& settings, pc::Machine& machine) {
    return std::make_unique<Window>(settings, machine);
}

std::unique_ptr<AudioDevice> OpenSound(pc::PlayerKit& kit) {
    return std::make_unique<SoundDevice>(kit);
}

constexpr SdlDevices kDevices{&ProbeDisplay, &OpenWindow, &OpenSound};

// Every way into SDL passes here first.
const SdlDevices* Devices() {
    // The program watches for its stop requests itself (signals.h). SDL's handlers would
    // take a Ctrl-C or SIGTERM that comes while SDL starts and turn it into a quit event,
    // which the intro does not treat as a stop request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return &kDevices;
}

}  // namespace

const SdlDevices* LinkedSdlDevices(std::string&) {
    return Devices();
}

}  // namespace host

extern "C" const host::SdlDevices* velox_sdl_devices() {
    return host::Devices();
}
