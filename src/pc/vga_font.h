#pragma once
// The VGA adapter's character generator for text mode: an 8x16 glyph for each of the 256
// codes of code page 437, sixteen bytes a code, byte code * 16 + row holding that glyph row
// from the top, bit 7 (80h) the leftmost pixel.
//
// A text cell is nine pixels wide. The ninth column is background, except for the line
// graphics codes C0h..DFh, where it repeats the eighth so that lines and blocks running
// right join the next cell.

#include <array>
#include <cstdint>

namespace pc {

constexpr int kVgaFontCodes = 256;
constexpr int kVgaFontGlyphRows = 16;
constexpr int kVgaFontSize = kVgaFontCodes * kVgaFontGlyphRows;
constexpr int kVgaGlyphColumns = 8;
constexpr int kVgaCellColumns = 9;
constexpr std::uint8_t kLineGraphicsFirst = 0xC0;
constexpr std::uint8_t kLineGraphicsLast = 0xDF;

// True when the ninth column of the code's cell repeats the glyph's eighth column.
constexpr bool RepeatsEighthColumn(std::uint8_t code) {
    return code >= kLineGraphicsFirst && code <= kLineGraphicsLast;
}

}  // namespace pc

// The character generator's contents, made by tools/make_vga_font from assets/vga_font.txt.
extern const std::array<std::uint8_t, pc::kVgaFontSize> VgaFont;
