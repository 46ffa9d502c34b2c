#pragma once
// The program's icon, drawn from shapes at any size: a bold "V" standing on a perspective
// checkerboard floor in blue and purple under a night sky, on a rounded square. The window
// shows it, and the build writes it as the desktop's PNG icons.

#include <cstdint>
#include <vector>

namespace host {

constexpr int kWindowIconSize = 64;

// size x size pixels, rows top first, four bytes each: red, green, blue, alpha (not
// premultiplied). Edges are smoothed by sampling each pixel several times.
std::vector<std::uint8_t> DrawVeloxIcon(int size);

}  // namespace host
