#pragma once
// The files a process holds open in a folder, as /proc shows them: a file with a name by its
// name, one without (O_TMPFILE, or erased while open) as "#INODE (deleted)" or
// "NAME (deleted)". For a test that must see a file a run keeps to itself.

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> FilesOpenIn(pid_t pid, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code failed;
    const std::string prefix = fs::canonical(folder, failed).string() + "/";
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failed)) {
        const fs::path target = fs::read_symlink(entry.path(), failed);
        if (failed) continue;
        const std::string text = target.string();
        if (text.rfind(prefix, 0) == 0) names.push_back(text.substr(prefix.size()));
    }
    return names;
}

// True when the process holds open a file in `folder` that has no name there.
inline bool HoldsANamelessFileIn(pid_t pid, const std::filesystem::path& folder) {
    for (const std::string& name : FilesOpenIn(pid, folder)) {
        if (name.size() > 10 && name.compare(name.size() - 10, 10, " (deleted)") == 0) return true;
    }
    return false;
}
