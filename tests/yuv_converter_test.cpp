// The video's colour conversion: BT.709, limited range, checked against the plain formula for
// every colour the DAC can show, and 4:2:0 blocks checked against what a plain conversion
// would rebuild.

#include "host/video/yuv_converter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "host/monitor/dac_colour.h"

namespace {

struct Formula {
    double y, cb, cr;
};

// BT.709 (Kr 0.2126, Kb 0.0722) on 0..255 components, limited range.
Formula Bt709(int r, int g, int b) {
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {16 + 219.0 / 255 * luma, 128 + 224.0 / 255 * (b - luma) / 1.8556,
            128 + 224.0 / 255 * (r - luma) / 1.5748};
}

std::uint32_t Rgb(int r, int g, int b) {
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

int SquaredError(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

TEST(YuvConverter, EveryDacColourRoundsToTheFormula) {
    // 64 levels a component: 262,144 colours.
    for (int r = 0; r < 64; ++r) {
        for (int g = 0; g < 64; ++g) {
            for (int b = 0; b < 64; ++b) {
                const int r8 = host::ExpandDacComponent(std::uint8_t(r));
                const int g8 = host::ExpandDacComponent(std::uint8_t(g));
                const int b8 = host::ExpandDacComponent(std::uint8_t(b));
                const host::YuvSample s = host::ToYuv(Rgb(r8, g8, b8));
                const Formula f = Bt709(r8, g8, b8);
                ASSERT_LE(std::abs(s.y - f.y), 0.5 + 1e-3) << r << " " << g << " " << b;
                ASSERT_LE(std::abs(s.cb - f.cb), 0.5 + 1e-3) << r << " " << g << " " << b;
                ASSERT_LE(std::abs(s.cr - f.cr), 0.5 + 1e-3) << r << " " << g << " " << b;
            }
        }
    }
}

TEST(YuvConverter, TheRangesEndsAreBlackAndWhite) {
    EXPECT_EQ(host::ToYuv(Rgb(0, 0, 0)).y, 16);
    EXPECT_EQ(host::ToYuv(Rgb(255, 255, 255)).y, 235);
    EXPECT_EQ(host::ToYuv(Rgb(255, 255, 255)).cb, 128);
    EXPECT_EQ(host::ToYuv(Rgb(0, 0, 255)).cb, 240);
    EXPECT_EQ(host::ToYuv(Rgb(255, 0, 0)).cr, 240);
}

// 64 levels become 64 distinct levels: limited range loses none of the DAC's steps.
TEST(YuvConverter, KeepsEveryDacLevelOfGreyApart) {
    for (int c = 1; c < 64; ++c) {
        const int lower = host::ExpandDacComponent(std::uint8_t(c - 1));
        const int upper = host::ExpandDacComponent(std::uint8_t(c));
        EXPECT_LT(host::ToYuv(Rgb(lower, lower, lower)).y, host::ToYuv(Rgb(upper, upper, upper)).y);
    }
}

TEST(YuvConverter, ADecoderRebuildsEachColourWithinTwoLevels) {
    for (int r = 0; r < 64; r += 3) {
        for (int g = 0; g < 64; g += 3) {
            for (int b = 0; b < 64; b += 3) {
                const std::uint32_t c = Rgb(host::ExpandDacComponent(std::uint8_t(r)),
                                            host::ExpandDacComponent(std::uint8_t(g)),
                                            host::ExpandDacComponent(std::uint8_t(b)));
                const std::uint32_t back = host::ToRgb(host::ToYuv(c));
                for (int shift : {16, 8, 0}) {
                    ASSERT_LE(std::abs(int((back >> shift) & 0xFF) - int((c >> shift) & 0xFF)), 2)
                        << std::hex << c;
                }
            }
        }
    }
}

TEST(YuvConverter, ABlockOfOneColourIsThatColour) {
    host::YuvConverter converter;
    for (std::uint32_t c : {Rgb(0, 0, 0), Rgb(85, 85, 255), Rgb(255, 255, 85), Rgb(170, 85, 0)}) {
        const host::YuvBlock block = converter.Block420({c, c, c, c});
        const host::YuvSample s = host::ToYuv(c);
        EXPECT_EQ(block.cb, s.cb);
        EXPECT_EQ(block.cr, s.cr);
        for (std::uint8_t y : block.y) EXPECT_EQ(y, s.y);
    }
}

// A block an edge runs through: what a decoder rebuilds from the chosen samples is never
// further from the pixels than a plain conversion's (each pixel's luma, the average chroma),
// over random colours a fifth nearer, and on the floor's own edge less than half as far.
TEST(YuvConverter, AnEdgeBlockIsRebuiltAtLeastAsWellAsByAveraging) {
    host::YuvConverter converter;
    std::mt19937 random(15);
    std::uniform_int_distribution<int> level(0, 63);
    const auto colour = [&] {
        return Rgb(host::ExpandDacComponent(std::uint8_t(level(random))),
                   host::ExpandDacComponent(std::uint8_t(level(random))),
                   host::ExpandDacComponent(std::uint8_t(level(random))));
    };
    const auto rebuilt_error = [](const std::array<std::uint32_t, 4>& p, const host::YuvBlock& b) {
        int sum = 0;
        for (std::size_t i = 0; i < 4; ++i)
            sum += SquaredError(host::ToRgb({b.y[i], b.cb, b.cr}), p[i]);
        return sum;
    };
    const auto plain = [](const std::array<std::uint32_t, 4>& p) {
        double cb = 0, cr = 0;
        for (std::uint32_t c : p) {
            const Formula f = Bt709(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF);
            cb += f.cb / 4;
            cr += f.cr / 4;
        }
        host::YuvBlock b{{}, std::uint8_t(std::lround(cb)), std::uint8_t(std::lround(cr))};
        for (std::size_t i = 0; i < 4; ++i) b.y[i] = host::ToYuv(p[i]).y;
        return b;
    };
    long chosen_total = 0, plain_total = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        // Two colours side by side, as a vertical edge leaves them, or four at random.
        const std::uint32_t a = colour(), b = colour();
        const std::array<std::uint32_t, 4> p =
            trial % 2 ? std::array{a, b, a, b} : std::array{a, b, colour(), colour()};
        const int chosen = rebuilt_error(p, converter.Block420(p));
        const int averaged = rebuilt_error(p, plain(p));
        ASSERT_LE(chosen, averaged) << trial;
        chosen_total += chosen;
        plain_total += averaged;
    }
    EXPECT_LT(chosen_total * 5, plain_total * 4);  // a fifth off at random
    // The floor's own edge: white beside the checkerboard's blue.
    const std::array<std::uint32_t, 4> floor = {Rgb(255, 255, 255), Rgb(0, 0, 170),
                                                Rgb(255, 255, 255), Rgb(0, 0, 170)};
    EXPECT_LT(rebuilt_error(floor, converter.Block420(floor)) * 2,
              rebuilt_error(floor, plain(floor)));
}

// The rows written are the blocks' samples: uniform blocks as ToYuv, edge blocks as
// Block420, each in its place; rows outside the range untouched.
TEST(YuvConverter, ConvertsTheRowsAskedForBlockByBlock) {
    constexpr int kWidth = 8, kHeight = 6;
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0xFF0000AAu);
    for (int y = 2; y < 4; ++y) {
        for (int x = 3; x < kWidth; ++x) pixels[std::size_t(y * kWidth + x)] = 0xFFFFFFFFu;
    }
    std::vector<std::uint8_t> y(kWidth * kHeight, 1), cb(kWidth * kHeight / 4, 1),
        cr(kWidth * kHeight / 4, 1);
    host::YuvConverter converter;
    converter.ConvertRows420(pixels.data(), kWidth, kWidth, 2, 2,
                             {y.data(), cb.data(), cr.data(), kWidth, kWidth / 2});
    for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(y[std::size_t(x)], 1) << "row 0 untouched";
        EXPECT_EQ(y[std::size_t(5 * kWidth + x)], 1) << "row 5 untouched";
    }
    const host::YuvSample blue = host::ToYuv(0xAA), white = host::ToYuv(0xFFFFFF);
    EXPECT_EQ(y[2 * kWidth + 0], blue.y);
    EXPECT_EQ(cb[1 * kWidth / 2 + 0], blue.cb);
    EXPECT_EQ(y[2 * kWidth + 6], white.y);
    EXPECT_EQ(cr[1 * kWidth / 2 + 3], white.cr);
    // Columns 2 and 3 straddle the edge.
    const host::YuvBlock edge =
        converter.Block420({0xFF0000AAu, 0xFFFFFFFFu, 0xFF0000AAu, 0xFFFFFFFFu});
    EXPECT_EQ(y[2 * kWidth + 2], edge.y[0]);
    EXPECT_EQ(y[2 * kWidth + 3], edge.y[1]);
    EXPECT_EQ(y[3 * kWidth + 2], edge.y[2]);
    EXPECT_EQ(y[3 * kWidth + 3], edge.y[3]);
    EXPECT_EQ(cb[1 * kWidth / 2 + 1], edge.cb);
    EXPECT_EQ(cr[1 * kWidth / 2 + 1], edge.cr);

    std::vector<std::uint8_t> y444(kWidth * kHeight), cb444(kWidth * kHeight),
        cr444(kWidth * kHeight);
    host::YuvConverter::ConvertRows444(pixels.data(), kWidth, kWidth, 0, kHeight,
                                       {y444.data(), cb444.data(), cr444.data(), kWidth, kWidth});
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const host::YuvSample s = host::ToYuv(pixels[i]);
        ASSERT_EQ(y444[i], s.y);
        ASSERT_EQ(cb444[i], s.cb);
        ASSERT_EQ(cr444[i], s.cr);
    }
}

// A picture without sharp edges (the CRT model's): each pixel's own luma, and each block's
// chroma the plain formula's on the block's mean colour, within rounding; rows outside the
// range untouched.
TEST(YuvConverter, AveragedBlocksHaveEachPixelsLumaAndTheMeanColoursChroma) {
    constexpr int kWidth = 8, kHeight = 6;
    std::mt19937 random(22);
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (std::uint32_t& p : pixels)
        p = 0xFF000000u | Rgb(level(random), level(random), level(random));
    std::vector<std::uint8_t> y(kWidth * kHeight, 1), cb(kWidth * kHeight / 4, 1),
        cr(kWidth * kHeight / 4, 1);
    host::YuvConverter::ConvertRows420Averaged(
        pixels.data(), kWidth, kWidth, 2, 4, {y.data(), cb.data(), cr.data(), kWidth, kWidth / 2});
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(y[std::size_t(x)], 1) << "row 0 untouched";
    for (int row = 2; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t at = std::size_t(row * kWidth + x);
            EXPECT_EQ(y[at], host::ToYuv(pixels[at]).y) << row << "," << x;
        }
    }
    for (int block_row = 1; block_row < kHeight / 2; ++block_row) {
        for (int block = 0; block < kWidth / 2; ++block) {
            double r = 0, g = 0, b = 0;
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t p =
                    pixels[std::size_t((2 * block_row + i / 2) * kWidth + 2 * block + i % 2)];
                r += ((p >> 16) & 0xFF) / 4.0, g += ((p >> 8) & 0xFF) / 4.0, b += (p & 0xFF) / 4.0;
            }
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const double want_cb = 128 + 224.0 / 255 * (b - luma) / 1.8556;
            const double want_cr = 128 + 224.0 / 255 * (r - luma) / 1.5748;
            const std::size_t at = std::size_t(block_row * kWidth / 2 + block);
            EXPECT_NEAR(cb[at], want_cb, 1.0) << block_row << "," << block;
            EXPECT_NEAR(cr[at], want_cr, 1.0) << block_row << "," << block;
        }
    }
}

// Rows repeated in pairs, as enlarged screens have them, are copied rather than converted
// again: the same planes as converting each pair on its own.
TEST(YuvConverter, RepeatedRowPairsComeOutAsIfEachWereConverted) {
    constexpr int kWidth = 10, kHeight = 12;
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Source rows six output rows tall, an edge at column 5 (inside a block).
            pixels[std::size_t(y * kWidth + x)] =
                x < 5 ? 0xFF0000AAu : (y < 6 ? 0xFFFFFFFFu : 0xFFFFFF55u);
        }
    }
    const auto convert = [&](int step) {
        std::vector<std::uint8_t> planes(kWidth * kHeight * 3 / 2);
        const host::YuvPlanes p{planes.data(), planes.data() + kWidth * kHeight,
                                planes.data() + kWidth * kHeight * 5 / 4, kWidth, kWidth / 2};
        host::YuvConverter converter;
        for (int y = 0; y < kHeight; y += step)
            converter.ConvertRows420(pixels.data(), kWidth, kWidth, y, step, p);
        return planes;
    };
    EXPECT_EQ(convert(kHeight), convert(2));
}

}  // namespace
