#pragma once
// The 256-colour palette: the 768-byte table layout every palette in the program uses, and
// the operations that load, blank and fade the VGA's DAC.

#include <array>
#include <cstdint>

constexpr int kPaletteEntries = 256;
constexpr int kPaletteTableSize = 3 * kPaletteEntries;
constexpr int kFadePasses = 64;

// Entry i at bytes 3i, 3i + 1, 3i + 2: red, green, blue, each a 6-bit DAC value 0..63.
using PaletteTable = std::array<std::uint8_t, kPaletteTableSize>;

// The DAC contents during one pass of FadeOut.
extern PaletteTable fadeBuffer;

// All 256 entries from `palette`, setting the write index before every entry.
void LoadPalette(const PaletteTable& palette);
// All 256 entries black, through one index write and the DAC's own index advance.
void BlackPalette();
// 64 passes, each reading the DAC afresh, taking one step off every non-zero component,
// waiting for the retrace and writing the result back.
void FadeOut();
