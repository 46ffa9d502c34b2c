/*
 * Looks up velox_sdl_devices in the given module or in the executable's own velox-sdl.so, and
 * calls it for the device table; a failed load, with `error` already set, gives nullptr.
 */
#include "host/sdl_module.h"

#include "host/own_module.h"

namespace host {

namespace {

constexpr char kModuleName[] = "velox-sdl.so";
constexpr char kEntryPoint[] = "velox_sdl_devices";
using Entry = const SdlDevices* (*)();

const SdlDevices* Devices(void* entry) {
    return entry ? reinterpret_cast<Entry>(entry)() : nullptr;
}

}  // namespace

const SdlDevices* LoadSdlModule(const std::filesystem::path& module, std::string& error) {
    return Devices(LoadModuleEntry(module, kEntryPoint, error));
}

const SdlDevices* LoadOwnSdlModule(std::string& error) {
    return Devices(LoadOwnModuleEntry(kModuleName, kEntryPoint, error));
}

}  // namespace host
