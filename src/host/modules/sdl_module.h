#pragma once
// Loading the module that holds the window and the sound device (see sdl_devices.h).

#include <filesystem>
#include <string>

#include "host/modules/own_module.h"
#include "host/modules/sdl_devices.h"

namespace host {

inline constexpr OwnModule<SdlDevices> kSdlModule{"velox-sdl.so", "velox_sdl_devices"};

// Loads the module at `module` (an absolute path) and returns its devices; nullptr with
// `error` set when it cannot. The module stays loaded until the process ends.
inline const SdlDevices* LoadSdlModule(const std::filesystem::path& module, std::string& error) {
    return kSdlModule.Load(module, error);
}

// The module that belongs to the running executable (see own_module.h).
inline const SdlDevices* LoadOwnSdlModule(std::string& error) {
    return kSdlModule.LoadOwn(error);
}

}  // namespace host
