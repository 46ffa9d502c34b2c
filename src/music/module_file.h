#pragma once
// The temporary module file. The player kit loads its module from a file, so EmbeddedModule
// is written to a file in the current directory, the kit is given its name, and the file is
// erased as soon as the kit has loaded it. Should the program end in between (a break at the
// sound prompt), the destructor erases it on the way out, and an end of the process that
// runs no destructor erases it too (it is created as a temporary file): no run leaves it
// behind.

#include <string_view>

// "Ωτßα≡.ß°≈" in code page 437: a valid DOS short name, no drive, no directory.
constexpr std::string_view kModuleFileName = "\xEA\xE7\xE1\xE0\xF0.\xE1\xF8\xF7";

class ModuleFile {
public:
    ModuleFile() = default;
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    // Creates the file (an existing one is truncated), writes EmbeddedModule in one write and
    // closes it. The outcome is not tested: a failure leaves the pending I/O error set and the
    // file missing or short, which the kit then reports.
    void Write();
    // Deletes the file by name, whatever became of it.
    void Erase();

private:
    bool on_disk_ = false;
};
