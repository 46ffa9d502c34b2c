/*
 * Opens a shared module with dlopen and looks up its entry symbol, reporting failure through
 * `error`. The own-module lookup takes the executable's path from /proc/self/exe and tries the
 * file beside it before the configured module directory.
 */
#include "host/modules/own_module.h"

#include <dlfcn.h>

#include "host/process/quoted_name.h"

namespace host {

void* LoadModuleEntry(const std::filesystem::path& module, const char* entry_name,
                      std::string& error) {
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        // dlerror's message is preferred; the fallback names the file.
        error = reason ? reason : QuotedName(module.string()) + ": cannot be loaded";
        return nullptr;
    }
    void* entry = dlsym(handle, entry_name);
    if (!entry) {
        error = QuotedName(module.string()) + ": not a velox module";
        // The handle is closed only when the symbol is missing; on success it stays open, so the
        // module stays loaded.
        dlclose(handle);
        return nullptr;
    }
    return entry;
}

void* LoadOwnModuleEntry(const char* file_name, const char* entry_name, std::string& error) {
    std::error_code failed;
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        error = "cannot find the running executable: " + failed.message();
        return nullptr;
    }
    const std::filesystem::path beside = executable.parent_path() / file_name;
    // If the existence check itself fails, the installed path is tried instead.
    if (std::filesystem::exists(beside, failed)) return LoadModuleEntry(beside, entry_name, error);
    return LoadModuleEntry(
        (executable.parent_path() / VELOX_MODULE_DIR_FROM_BINDIR / file_name).lexically_normal(),
        entry_name, error);
}

}  // namespace host
