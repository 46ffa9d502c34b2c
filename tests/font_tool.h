#pragma once
// For the tests of the font tools (make_rom_font, make_vga_font): running a tool on a source,
// and editing a committed source into a malformed one.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "run_velox.h"

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs `tool` on the source `in`, writing `out`; true when it succeeds.
inline bool MakeFont(const char* tool, const std::filesystem::path& in,
                     const std::filesystem::path& out) {
    const std::string command = std::string("\"") + tool + "\" \"" + in.string() + "\" \"" +
                                out.string() + "\" 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Replaces the first occurrence of `from` at or after `header`; the source as it was when
// either is missing.
inline std::string Edit(std::string source, const std::string& header, const std::string& from,
                        const std::string& to) {
    const std::size_t header_at = source.find(header);
    if (header_at == std::string::npos) return source;
    const std::size_t at = source.find(from, header_at);
    if (at != std::string::npos) source.replace(at, from.size(), to);
    return source;
}
