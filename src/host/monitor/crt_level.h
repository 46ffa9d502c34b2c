#pragma once
// How much of the CRT model an output size can show. A VGA monitor draws 400 scanlines in both
// of the intro's modes (mode 13h scans each of its 200 rows twice, text mode has 400 rows of its
// own), so what decides is how many output pixels each scanline gets.

namespace host {

// The monitor's scanlines in the picture, in mode 13h and in text mode alike.
inline constexpr int kMonitorScanlines = 400;

enum class CrtLevel {
    kSharp,       // fewer than 2 pixels a scanline: the sharp picture, drawn by its own scaler
    kDoubleScan,  // 2 up to 3: a light double-scan look, every other output row dimmed
    kFull,        // 3 or more: beam spot, bandwidth, shadow mask where it fits, glow
};

// The level for a picture `output_height` pixels high (the 4:3 picture area, not the window).
CrtLevel ChooseCrtLevel(int output_height);

}  // namespace host
