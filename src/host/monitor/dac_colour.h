#pragma once
// The DAC's 6-bit components as the monitor shows them, 8 bits each: the top six bits are the
// value and the bottom two repeat its top bits, so 0 stays 0 and 63 becomes 255. Every
// picture of the monitor (the window, the video, the page, the PNG palettes) takes its
// colours from here.

#include <array>
#include <cstdint>

#include "pc/dac.h"

namespace host {

constexpr std::uint8_t ExpandDacComponent(std::uint8_t c) {
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// One colour of 6-bit components (red, green, blue), as shown.
constexpr Rgb DacColour(const std::uint8_t* components) {
    return {ExpandDacComponent(components[0]), ExpandDacComponent(components[1]),
            ExpandDacComponent(components[2])};
}

// How a host wants a pixel in a 32-bit word: 0xAARRGGBB (SDL's ARGB8888, the encoder's
// input), or the bytes R, G, B, A in memory order (a canvas's ImageData).
enum class PixelOrder { Argb, Rgba };

constexpr std::uint32_t PixelOf(Rgb colour, PixelOrder order) {
    if (order == PixelOrder::Argb) {
        return 0xFF000000u | std::uint32_t(colour.red) << 16 | std::uint32_t(colour.green) << 8 |
               colour.blue;
    }
    return 0xFF000000u | std::uint32_t(colour.blue) << 16 | std::uint32_t(colour.green) << 8 |
           colour.red;
}

// All the DAC's entries as shown.
template <std::size_t kComponents>
std::array<Rgb, kComponents / 3> DacColours(const std::array<std::uint8_t, kComponents>& dac) {
    std::array<Rgb, kComponents / 3> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = DacColour(&dac[3 * i]);
    return colours;
}

}  // namespace host
