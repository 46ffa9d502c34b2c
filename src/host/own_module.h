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

}  // namespace host
