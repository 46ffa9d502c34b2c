#pragma once
// Loading the module that holds the window and the sound device (see sdl_devices.h).

#include <filesystem>
#include <string>

#include "host/sdl_devices.h"

namespace host {

// Loads the module at `module` (an absolute path) and returns its devices; nullptr with
// `error` set when it cannot. The module stays loaded until the process ends.
const SdlDevices* LoadSdlModule(const std::filesystem::path& module, std::string& error);

// The module that belongs to the running executable: beside it in the build tree, in the
// library directory when installed. Only the executable's own location decides.
const SdlDevices* LoadOwnSdlModule(std::string& error);

}  // namespace host
