#pragma once
// Runs the built velox binary as a user would, in a directory of its own.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct VeloxRun {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh empty directory under the system's temporary directory, removed when done.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velox-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs `velox ARGS` in `dir` with `input` on standard input, through the shell.
inline VeloxRun RunVelox(const std::filesystem::path& dir, const std::string& args,
                         const std::string& input = "n", const std::string& env = "") {
    const auto out = dir / ".stdout";
    const auto err = dir / ".stderr";
    const auto in = dir / ".stdin";
    std::ofstream(in, std::ios::binary) << input;
    const std::string command = "cd '" + dir.string() + "' && " + env + " '" VELOX_BINARY "' " +
                                args + " < '" + in.string() + "' > '" + out.string() + "' 2> '" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    VeloxRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    std::filesystem::remove(in);
    return run;
}
