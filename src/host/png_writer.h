#pragma once
// The mode 13h screen as an 8-bit indexed PNG: the pixel bytes are the frame buffer, the
// palette is the DAC with each 6-bit value c written as (c << 2) | (c >> 4), and a pHYs
// chunk gives the 5:6 pixel aspect of 320 x 200 shown at 4:3.

#include <string>

#include "pc/vga.h"

namespace host {

// Returns an empty string on success, else what went wrong.
std::string WriteScreenPng(const std::string& path, const pc::VideoMemory& pixels,
                           const pc::DacComponents& dac);

}  // namespace host
