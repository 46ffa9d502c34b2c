#pragma once
// Pictures of the monitor for the CRT model's tests and benchmarks, as 8-bit RGB rows.

#include <cstdint>
#include <vector>

#include "host/monitor/dac_colour.h"
#include "screen/title.h"

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows of width RGB8 pixels, no gaps

    std::size_t Pitch() const { return std::size_t(width) * 3; }
    std::uint8_t* At(int x, int y) { return &pixels[(std::size_t(y) * width + x) * 3]; }
};

// The two modes' picture sizes.
struct MonitorMode {
    const char* name;
    int width;
    int height;
};
inline constexpr MonitorMode kMode13h{"mode13h", 320, 200};
inline constexpr MonitorMode kTextMode{"text", 720, 400};

inline RgbPicture FlatPicture(const MonitorMode& mode, std::uint8_t r, std::uint8_t g,
                              std::uint8_t b) {
    RgbPicture picture{mode.width, mode.height, {}};
    picture.pixels.resize(std::size_t(mode.width) * mode.height * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
        picture.pixels[i] = r;
        picture.pixels[i + 1] = g;
        picture.pixels[i + 2] = b;
    }
    return picture;
}

// The title screen: the stored picture through its palette in the top 155 rows, and below it
// a floor-like checkerboard of white and blue squares that narrow towards the horizon, with a
// bright and a dark single line across: every kind of edge the model softens.
inline RgbPicture TitleScreenPicture() {
    RgbPicture picture = FlatPicture(kMode13h, 0, 0, 0);
    for (int y = 0; y < kPictureRows; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int index = TitlePicture[std::size_t(y * kScreenWidth + x)];
            for (int c = 0; c < 3; ++c) {
                picture.At(x, y)[c] =
                    host::ExpandDacComponent(TitlePalette[std::size_t(index * 3 + c)]);
            }
        }
    }
    for (int y = kPictureRows; y < kMode13h.height; ++y) {
        const int depth = y - kPictureRows + 1;
        const int square = 2 + depth / 3;
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool white = (((x - 160 + 1000 * square) / square) + depth / 4) % 2 == 0;
            std::uint8_t* p = picture.At(x, y);
            p[0] = white ? 0xFF : 0x10;
            p[1] = white ? 0xFF : 0x20;
            p[2] = white ? 0xFF : 0xA0;
            if (y == 170) p[0] = p[1] = p[2] = 0xFF;
            if (y == 185) p[0] = p[1] = p[2] = 0x00;
        }
    }
    return picture;
}

// A text screen: 80 x 25 cells of 9 x 16 pixels, each with a block of stripes in the cell's
// own foreground colour over a dark background, as characters are.
inline RgbPicture TextScreenPicture() {
    RgbPicture picture = FlatPicture(kTextMode, 0, 0, 0);
    static const std::uint8_t kColours[][3] = {{0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0xFF},
                                               {0xFF, 0xFF, 0x55}, {0xAA, 0x00, 0x00},
                                               {0x00, 0xAA, 0xAA}, {0xFF, 0xFF, 0xFF}};
    for (int y = 0; y < kTextMode.height; ++y) {
        for (int x = 0; x < kTextMode.width; ++x) {
            const int cell = (y / 16) * 80 + x / 9;
            const int cx = x % 9;
            const int cy = y % 16;
            const bool ink =
                cx >= 1 && cx <= 6 && cy >= 3 && cy <= 12 && ((cx + cy + cell) % 3 != 0);
            const std::uint8_t* colour = kColours[cell % 6];
            std::uint8_t* p = picture.At(x, y);
            for (int c = 0; c < 3; ++c) p[c] = ink ? colour[c] : (cell % 7 == 0 ? 0x00 : 0x10);
        }
    }
    return picture;
}
