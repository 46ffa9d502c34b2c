#pragma once
#include <array>
#include <cstdint>
namespace pc {
constexpr int kVgaFontCodes = 256;
constexpr int kVgaFontGlyphRows = 16;
constexpr int kVgaFontSize = kVgaFontCodes * kVgaFontGlyphRows;
}
extern const std::array<std::uint8_t, pc::kVgaFontSize> VgaFont;
