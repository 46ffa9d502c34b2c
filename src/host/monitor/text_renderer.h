#pragma once
// The VGA text screen as the monitor shows it: 720 x 400 pixels, 80 x 25 cells of 9 x 16,
// each a glyph of the adapter's 8 x 16 font. The ninth column is background, except for the
// line-drawing codes C0h..DFh, whose eighth column repeats there so that lines and blocks join
// from cell to cell. Pixels are colour numbers 0..15 of the text palette.
//
// The adapter blinks from its own frame counter: the cursor (an underline on cell rows 13 and
// 14, in the cell's foreground colour) is on for 8 frames and off for 8, characters with the
// blink bit are on for 16 and off for 16, so both keep the 70 Hz refresh's pace.

#include <array>
#include <cstdint>
#include <span>

#include "host/monitor/dac_colour.h"
#include "pc/text_screen.h"

namespace host {

constexpr int kTextCellWidth = 9;
constexpr int kTextCellHeight = 16;
constexpr int kTextWidth = pc::kTextColumns * kTextCellWidth;  // 720
constexpr int kTextHeight = pc::kTextRows * kTextCellHeight;   // 400
constexpr int kTextPixels = kTextWidth * kTextHeight;
constexpr int kTextColours = 16;
constexpr std::int64_t kCursorBlinkPeriod_frames = 16;
constexpr std::int64_t kTextBlinkPeriod_frames = 32;
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;

// The 16 colours the VGA BIOS sets up for text mode, as 6-bit DAC components (red, green,
// blue): the dark ones at 2Ah, the bright ones adding 15h, and colour 6 brown, not dark yellow.
extern const std::array<std::array<std::uint8_t, 3>, kTextColours> kTextPalette;
// The same as shown, each component widened as the DAC does, and as 0xFFRRGGBB.
Rgb TextColour(int colour);
std::uint32_t TextColourArgb(int colour);

// What the screen shows at retrace `frame` (its blink phases), as colour numbers into `pixels`
// (kTextPixels, row by row).
void RenderText(const pc::TextScreen& screen, std::int64_t frame, std::span<std::uint8_t> pixels);

// Whether the cursor and the blinking characters are lit at retrace `frame`.
bool CursorLit(std::int64_t frame);
bool BlinkingLit(std::int64_t frame);

}  // namespace host
