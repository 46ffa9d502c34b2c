// The program's icon is one drawing at every size: transparent outside its rounded tile,
// opaque within, and the same picture whatever the size it is drawn at.

#include "host/window/velox_icon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

int Alpha(const std::vector<std::uint8_t>& icon, int size, int x, int y) {
    return icon[(std::size_t(y) * size + x) * 4 + 3];
}

TEST(VeloxIcon, IsARoundedTileWithTransparentCorners) {
    for (int size : {48, 64, 128, 256}) {
        const std::vector<std::uint8_t> icon = host::DrawVeloxIcon(size);
        ASSERT_EQ(icon.size(), std::size_t(size) * size * 4);
        const int last = size - 1;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
            EXPECT_EQ(Alpha(icon, size, x, y), 0) << size << ": corner " << x << "," << y;
        }
        // Along the middle of each side the tile comes close to the edge.
        for (auto [x, y] : {std::pair{size / 2, size / 32 + 1},
                            {size / 32 + 1, size / 2},
                            {size / 2, last - size / 32 - 1},
                            {last - size / 32 - 1, size / 2}}) {
            EXPECT_EQ(Alpha(icon, size, x, y), 255) << size << ": " << x << "," << y;
        }
        // The corners are round, so their edge is smoothed: pixels partly covered.
        int partly = 0;
        for (int y = 0; y < size / 4; ++y) {
            for (int x = 0; x < size / 4; ++x) {
                const int alpha = Alpha(icon, size, x, y);
                partly += alpha > 0 && alpha < 255;
            }
        }
        EXPECT_GT(partly, size / 16) << size;
    }
}

// The 256-pixel icon, averaged down to 64 pixels, looks like the 64-pixel one: the drawing is
// made of shapes, not of pixels of one size.
TEST(VeloxIcon, LooksTheSameAtEverySize) {
    const std::vector<std::uint8_t> large = host::DrawVeloxIcon(256);
    const std::vector<std::uint8_t> small = host::DrawVeloxIcon(64);
    double total_difference = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                double sum = 0;
                for (int dy = 0; dy < 4; ++dy) {
                    for (int dx = 0; dx < 4; ++dx) {
                        sum += large[((std::size_t(4 * y + dy) * 256) + 4 * x + dx) * 4 + channel];
                    }
                }
                total_difference +=
                    std::abs(sum / 16 - small[(std::size_t(y) * 64 + x) * 4 + channel]);
            }
        }
    }
    const double mean_difference = total_difference / (64 * 64 * 4);
    // Drawn alike, they differ by under 2 levels in 255 on average (edges are sampled
    // differently); a shape placed or sized in pixels would differ by several times that.
    EXPECT_LT(mean_difference, 4.0);
}

}  // namespace
