/*
 * Builds the single table of window probe, window and sound constructors. It is reached through
 * LinkedSdlDevices when linked in, and through the unmangled C entry velox_sdl_devices when loaded
 * as a module.
 */
#include "host/sdl_devices.h"

#include "host/sound_device.h"
#include "host/window.h"

namespace host {

namespace {

std::unique_ptr<Screen> OpenWindow(const WindowSettings& settings, pc::Machine& machine) {
    return std::make_unique<Window>(settings, machine);
}

std::unique_ptr<AudioDevice> OpenSound(pc::PlayerKit& kit) {
    return std::make_unique<SoundDevice>(kit);
}

constexpr SdlDevices kDevices{&Window::ProbeDisplay, &OpenWindow, &OpenSound};

}  // namespace

const SdlDevices* LinkedSdlDevices(std::string&) {
    return &kDevices;
}

}  // namespace host

extern "C" const host::SdlDevices* velox_sdl_devices() {
    return &host::kDevices;
}
