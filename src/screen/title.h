#pragma once
// The stored title picture and its palette.

#include <array>
#include <cstdint>

#include "screen/layout.h"
#include "screen/palette.h"

// 320 x 155 palette indices, row by row from the top: the frame buffer's own byte order.
extern const std::array<std::uint8_t, kPictureSize> TitlePicture;
// 256 entries of 6-bit red, green, blue.
extern const std::array<std::uint8_t, kPaletteTableSize> TitlePalette;

// The table LoadPalette reads: TitlePalette is copied into it just before the load.
extern PaletteTable paletteBuffer;
