#pragma once
// The BIOS ROM's 8x8 character font for codes 0..127, as it stands at F000h:FA6Eh: eight
// bytes a code, byte code * 8 + row holding that glyph row from the top, bit 7 (80h) the
// leftmost pixel.

#include <array>
#include <cstdint>

namespace pc {

constexpr std::uint16_t kRomFontSegment = 0xF000;
constexpr std::uint16_t kRomFontOffset = 0xFA6E;
constexpr int kRomFontCodes = 128;
constexpr int kRomFontGlyphRows = 8;
constexpr int kRomFontSize = kRomFontCodes * kRomFontGlyphRows;

}  // namespace pc

// The ROM image of the font, made by tools/make_rom_font from assets/rom_font.txt.
extern const std::array<std::uint8_t, pc::kRomFontSize> RomFont;
