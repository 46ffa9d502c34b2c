/*
 * Checks host::SharpScaler, which enlarges a picture by a whole multiple on each axis and blends
 * only where blocks meet. Configure picks a multiple per axis from the source and output sizes.
 * Taps gives, for each output line or column, two neighbouring source indices and a weight, which
 * the last pixel test treats as out of 256. Scale fills the whole output from those taps.
 * ScaleChanged rewrites output for flagged source rows and returns the row runs it wrote. Most
 * tests recompute from the taps what each output pixel must be.
 */
#include "host/sharp_scaler.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Opaque black and opaque white alternate in both directions, so any blend of two neighbours comes
// out grey.
std::vector<std::uint32_t> Checkerboard() {
    std::vector<std::uint32_t> source(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            source[std::size_t(y * 320 + x)] = ((x + y) % 2) ? 0xFFFFFFFFu : 0xFF000000u;
    return source;
}

}  // namespace

TEST(SharpScaler, AWholeMultipleGivesEverySourcePixelTheSameSquareBlock) {
    const auto source = Checkerboard();
    host::SharpScaler scaler;
    // 960 x 600 is exactly three times 320 x 200, so no tap blends and each source pixel becomes a
    // 3 x 3 block.
    scaler.Configure(320, 200, 960, 600);
    ASSERT_EQ(scaler.FactorX(), 3);
    ASSERT_EQ(scaler.FactorY(), 3);
    std::vector<std::uint32_t> out(960 * 600);
    scaler.Scale(source.data(), out.data(), 960);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 960; ++x)
            ASSERT_EQ(out[std::size_t(y * 960 + x)], source[std::size_t(y / 3 * 320 + x / 3)]);
}

TEST(SharpScaler, TheLinearPassBlendsOnlyAtBlockEdgesAndKeepsBlocksEven) {
    // 320 x 200 at 4:3 in a 960 x 720 window: three times across, 3.6 times down.
    for (const auto& [source_size, output_size] :
         std::vector<std::pair<int, int>>{{200, 720}, {320, 1000}, {200, 1080}}) {
        // The test works out its own whole multiple, capped at 16: 720 / 200 gives 3, 1000 / 320
        // gives 3 and 1080 / 200 gives 5.
        const int factor = std::min(output_size / source_size, 16);
        const auto taps = host::SharpScaler::Taps(source_size, factor, output_size);
        std::map<int, int> pure;  // output lines that show one source line whole
        for (const auto& tap : taps) {
            EXPECT_LE(tap.second - tap.first, 1);  // never skips a source line
            // A zero weight means the output line shows its first source line unmixed; any other
            // weight must mix two adjacent lines.
            if (tap.weight == 0)
                ++pure[tap.first];
            else
                EXPECT_EQ(tap.second, tap.first + 1);
        }
        ASSERT_EQ(int(pure.size()), source_size) << "every source line shows whole somewhere";
        int fewest = output_size, most = 0;
        for (const auto& [line, count] : pure) {
            fewest = std::min(fewest, count);
            most = std::max(most, count);
        }
        // The count of whole lines per source line may differ by at most one, and none may fall
        // below factor - 1, so the blocks stay nearly even in size.
        EXPECT_LE(most - fewest, 1) << source_size << " -> " << output_size;
        EXPECT_GE(fewest, factor - 1);
    }
}

TEST(SharpScaler, BlendedPixelsLieBetweenTheirTwoSources) {
    const auto source = Checkerboard();
    host::SharpScaler scaler;
    scaler.Configure(320, 200, 960, 720);
    std::vector<std::uint32_t> out(960 * 720);
    scaler.Scale(source.data(), out.data(), 960);
    int blends = 0;
    for (std::uint32_t pixel : out) {
        // The blue byte stands for all three channels: the pixel must be that byte in red, green
        // and blue, with full alpha.
        const std::uint32_t grey = pixel & 0xFF;
        EXPECT_EQ(pixel,
                  0xFF000000u | grey << 16 | grey << 8 | grey);  // black-white mixes stay grey
        if (grey != 0 && grey != 0xFF) ++blends;
    }
    // 720 / 200 is not a whole number, so some rows must blend, but fewer than half of all pixels
    // may.
    EXPECT_GT(blends, 0);
    EXPECT_LT(blends, 960 * 720 / 2);
}

TEST(SharpScaler, RescalingOnlyChangedRowsGivesTheSamePictureAsAFullScale) {
    auto source = Checkerboard();
    host::SharpScaler scaler;
    scaler.Configure(320, 200, 960, 720);
    std::vector<std::uint32_t> full(960 * 720), partial(960 * 720);
    // The first full scale leaves partial holding the old picture; only rows 0, 57, 58, 126 and
    // 199 are then changed.
    scaler.Scale(source.data(), partial.data(), 960);
    std::vector<bool> changed(200, false);
    for (int y : {0, 57, 58, 126, 199}) {
        changed[std::size_t(y)] = true;
        for (int x = 0; x < 320; ++x)
            source[std::size_t(y * 320 + x)] = 0xFF123456u + std::uint32_t(x);
    }
    const auto runs = scaler.ScaleChanged(source.data(), partial.data(), 960, changed);
    scaler.Scale(source.data(), full.data(), 960);
    // Rescaling only the changed rows over the old picture must match a fresh full scale exactly.
    // So ScaleChanged has to reach every output row whose taps touch a changed source row.
    EXPECT_EQ(partial, full);
    int written = 0;
    for (const auto& [first, count] : runs) {
        EXPECT_GT(count, 0);
        written += count;
    }
    // Each run is a first output row and a count. Five changed rows at about 3.6 output rows each,
    // plus blended neighbours, must total more than 15 rows and at most 26.
    EXPECT_GT(written, 5 * 3);
    EXPECT_LT(written, 5 * 5 + 2);  // only rows near the changed ones
}

TEST(SharpScaler, EveryOutputPixelIsItsTapsWeightedChannelByChannel) {
    std::vector<std::uint32_t> source(720 * 400);
    // Each pixel is opaque, with colour bits scattered by multiplying its index, so neighbouring
    // pixels differ in every channel. The 320-wide cases index this same buffer with their own
    // width.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    // Per channel: (first * (256 - w) + second * w) / 256, rounded down.
    const auto mix = [](std::uint32_t a, std::uint32_t b, std::uint32_t w) {
        std::uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const std::uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
            // Example: ca = 0, cb = 255, w = 128 gives 255 * 128 >> 8 = 127, while w = 0 returns
            // ca unchanged.
            out |= ((ca * (256 - w) + cb * w) >> 8) << shift;
        }
        return out;
    };
    // The graphics screen and the text screen, at window sizes and the video's 1600 x 1200.
    struct Case {
        int source_width, source_height, width, height;
    };
    for (const Case& size :
         {Case{320, 200, 960, 720}, Case{320, 200, 1000, 750}, Case{320, 200, 640, 500},
          Case{720, 400, 960, 720}, Case{720, 400, 1600, 1200}}) {
        const int width = size.width, height = size.height, source_width = size.source_width;
        host::SharpScaler scaler;
        scaler.Configure(source_width, size.source_height, width, height);
        const auto columns = host::SharpScaler::Taps(source_width, scaler.FactorX(), width);
        const auto rows = host::SharpScaler::Taps(size.source_height, scaler.FactorY(), height);
        std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height));
        scaler.Scale(source.data(), out.data(), width);
        int mismatches = 0;
        for (int y = 0; y < height; ++y) {
            const auto& r = rows[std::size_t(y)];
            for (int x = 0; x < width; ++x) {
                const auto& c = columns[std::size_t(x)];
                const auto at = [&](int row, int column) {
                    return source[std::size_t(row * source_width + column)];
                };
                // Rows are mixed first, then the two results across columns. The comparison is
                // exact, so the scaler's order of mixing and its rounding must match this.
                const std::uint32_t expected =
                    mix(mix(at(r.first, c.first), at(r.second, c.first), r.weight),
                        mix(at(r.first, c.second), at(r.second, c.second), r.weight), c.weight);
                mismatches += out[std::size_t(y * width + x)] != expected;
            }
        }
        EXPECT_EQ(mismatches, 0) << source_width << " -> " << width << " x " << height;
    }
}

TEST(SharpScaler, EachWayTakesItsOwnWholeMultiple) {
    // 320 x 200 shown at 4:3: its pixels are taller than wide, so the two multiples differ.
    struct Case {
        int source_width, source_height, width, height, factor_x, factor_y;
    };
    // Each axis divides on its own and rounds down. 1600 / 320 = 5 but 1200 / 200 = 6, and 1600 /
    // 720 = 2 while 1200 / 400 = 3. A 200 x 150 output is smaller than the source, yet it still
    // gives 1, not 0.
    for (const Case& c : {Case{320, 200, 1600, 1200, 5, 6}, Case{320, 200, 960, 720, 3, 3},
                          Case{720, 400, 960, 720, 1, 1}, Case{720, 400, 1600, 1200, 2, 3},
                          Case{320, 200, 200, 150, 1, 1}}) {
        host::SharpScaler scaler;
        scaler.Configure(c.source_width, c.source_height, c.width, c.height);
        EXPECT_EQ(scaler.FactorX(), c.factor_x) << c.source_width << " -> " << c.width;
        EXPECT_EQ(scaler.FactorY(), c.factor_y) << c.source_height << " -> " << c.height;
    }
}
