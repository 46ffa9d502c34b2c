#pragma once
// The mode 13h screen as an 8-bit indexed PNG: the pixel bytes are the frame buffer, the
// palette is the DAC with each 6-bit value c written as (c << 2) | (c >> 4), and a pHYs
// chunk gives the 5:6 pixel aspect of 320 x 200 shown at 4:3.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/vga.h"

namespace host {

// The PNG file's bytes; nothing when libpng fails (out of memory).
std::optional<std::vector<std::uint8_t>> EncodeScreenPng(const pc::VideoMemory& pixels,
                                                         const pc::DacComponents& dac);

// Writes the PNG to `path` as an OutputFile: it appears under its name only when whole.
// Returns an empty string on success, else one line naming the file and what went wrong.
std::string WriteScreenPng(const std::string& path, const pc::VideoMemory& pixels,
                           const pc::DacComponents& dac);

}  // namespace host
