#pragma once
// Finding and loading the modules that belong to the running executable (the window and
// sound module, the video module): beside it in the build tree, in the library directory
// when installed. Only the executable's own location decides.

#include <filesystem>
#include <string>

namespace host {

// Loads the module at `module` (an absolute path) and returns its entry point `entry_name`;
// nullptr with `error` set when it cannot. The module stays loaded until the process ends.
void* LoadModuleEntry(const std::filesystem::path& module, const char* entry_name,
                      std::string& error);

// The same for the module called `file_name` that belongs to this executable.
void* LoadOwnModuleEntry(const char* file_name, const char* entry_name, std::string& error);

// A module of this program: its file's name, and its one entry point, which returns the
// module's table of functions (`Table`).
template <class Table>
struct OwnModule {
    const char* file_name;
    const char* entry_name;

    // The module at `module` (an absolute path); nullptr with `error` set when it cannot.
    const Table* Load(const std::filesystem::path& module, std::string& error) const {
        return TableOf(LoadModuleEntry(module, entry_name, error));
    }
    // The one that belongs to the running executable.
    const Table* LoadOwn(std::string& error) const {
        return TableOf(LoadOwnModuleEntry(file_name, entry_name, error));
    }

private:
    static const Table* TableOf(void* entry) {
        using Entry = const Table* (*)();
        return entry ? reinterpret_cast<Entry>(entry)() : nullptr;
    }
};

}  // namespace host
