#pragma once
// A true-colour picture with alpha as a PNG: the desktop icons and the font previews.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// `rgba` holds width * height pixels, rows top first, four bytes each (red, green, blue,
// alpha). Returns an empty string on success, else what went wrong.
std::string WriteRgbaPng(const std::string& path, int width, int height,
                         const std::vector<std::uint8_t>& rgba);

}  // namespace host
