#pragma once
// The screen as an 8-bit indexed PNG, with a pHYs chunk for the shape its pixels have on the
// 4:3 monitor.
// - Mode 13h: the pixel bytes are the frame buffer, the palette is the DAC with each 6-bit
//   value c written as (c << 2) | (c >> 4); a pixel is 5 wide for 6 tall (320 x 200 at 4:3).
// - Text mode: 720 x 400, the pixels are colour numbers of the 16 text colours, which are the
//   palette; a pixel is 20 wide for 27 tall (720 x 400 at 4:3).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {

// The PNG file's bytes; nothing when libpng fails (out of memory).
std::optional<std::vector<std::uint8_t>> EncodeScreenPng(const pc::VideoMemory& pixels,
                                                         const pc::DacComponents& dac);
// The text screen as shown at retrace `frame` (the cursor and blinking characters' phases).
std::optional<std::vector<std::uint8_t>> EncodeTextPng(const pc::TextScreen& screen,
                                                       std::int64_t frame);

// Each writes the PNG to `path` as an OutputFile: it appears under its name only when whole.
// Returns an empty string on success, else one line naming the file and what went wrong.
std::string WriteScreenPng(const std::string& path, const pc::VideoMemory& pixels,
                           const pc::DacComponents& dac);
std::string WriteTextPng(const std::string& path, const pc::TextScreen& screen, std::int64_t frame);

}  // namespace host
