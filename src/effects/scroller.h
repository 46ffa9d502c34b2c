#pragma once
// The text scroller: the scroll text rendered once from the ROM font into a bitmap that
// already holds the final palette indices, and a per-frame step that moves the band on
// screen one pixel left and brings in one bitmap column at the right edge.
//
// The step takes every second bitmap column (glyph columns 1, 3, 5 and 7), so each
// character shows four pixels wide.

#include <array>
#include <cstdint>

#include "effects/scroll_text.h"

constexpr int kGlyphColumns = 8;
constexpr int kGlyphRows = 8;
constexpr int kScrollBitmapColumns = kScrollTextPositions * kGlyphColumns;  // 2,392
constexpr int kScrollBitmapSize = kScrollBitmapColumns * kGlyphRows;        // 19,136
// The last column the step brings in: glyph column 7 of position 298. Position 299 is
// rendered but never shown.
constexpr std::int16_t kLastScrollColumn = 2383;

// Column by column: column c (0..2391) is glyph column c mod 8 of scrollText position
// c div 8 + 1, its glyph row r at byte c * 8 + r; a set pixel holds 240 + r, a clear one 0.
extern std::array<std::uint8_t, kScrollBitmapSize> ScrollBitmap;
// Even, 0..2382: one less than the bitmap column the next step brings in.
extern std::int16_t scrollColumn;

// Renders all 299 positions of scrollText; needs no graphics mode.
void BuildScrollBitmap();
// Moves the band rows left by one pixel, then writes the next bitmap column at column 319.
void ScrollStep();
