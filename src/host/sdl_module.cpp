#include "host/sdl_module.h"

#include <dlfcn.h>

namespace host {

namespace {

constexpr char kModuleName[] = "velox-sdl.so";
constexpr char kEntryPoint[] = "velox_sdl_devices";

}  // namespace

const SdlDevices* LoadSdlModule(const std::filesystem::path& module, std::string& error) {
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? reason : module.string() + ": cannot be loaded";
        return nullptr;
    }
    using Entry = const SdlDevices* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, kEntryPoint));
    if (!entry) {
        error = module.string() + ": not a velox module";
        dlclose(handle);
        return nullptr;
    }
    return entry();
}

const SdlDevices* LoadOwnSdlModule(std::string& error) {
    std::error_code failed;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        error = "cannot find the running executable: " + failed.message();
        return nullptr;
    }
    const std::filesystem::path beside = executable.parent_path() / kModuleName;
    if (std::filesystem::exists(beside, failed)) return LoadSdlModule(beside, error);
    return LoadSdlModule(
        (executable.parent_path() / VELOX_MODULE_DIR_FROM_BINDIR / kModuleName).lexically_normal(),
        error);
}

}  // namespace host
