#pragma once
// Running a shell command from a test and taking what it prints: the tests that read a
// video back with Debian's ffprobe and ffmpeg, as a player would.

#include <cstdio>
#include <cstdlib>
#include <string>

// Everything `command` writes to standard output.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[1 << 16];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

// Whether `tool` is on the PATH.
inline bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}
