// The CRT model's CPU implementation, by the properties a 31.5 kHz VGA monitor shows.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "crt_test_pictures.h"
#include "host/monitor/crt_level.h"
#include "host/monitor/crt_parameters.h"
#include "host/monitor/crt_renderer.h"
#include "host/monitor/sharp_scaler.h"

namespace {

// A target size in output pixels.
struct OutputSize {
    int width;
    int height;
};

// Renders the whole picture in one Render call on a freshly configured renderer, into tightly
// packed RGB8 rows with a pitch of width * 3 bytes.
std::vector<std::uint8_t> RenderCrt(const RgbPicture& picture, OutputSize size) {
    host::CrtRenderer renderer;
    renderer.Configure(picture.width, picture.height, size.width, size.height);
    std::vector<std::uint8_t> out(std::size_t(size.width) * size.height * 3);
    renderer.Render(picture.pixels.data(), picture.Pitch(), out.data(),
                    std::size_t(size.width) * 3);
    return out;
}

// The sRGB transfer curve back to linear light in 0..1, so the tests compare light the way it adds
// up on screen rather than as encoded bytes.
double DecodeSrgb(std::uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The mean linear light of each output row, over the first `columns` columns (all channels).
std::vector<double> RowLight(const std::vector<std::uint8_t>& rgb, OutputSize size, int columns) {
    std::vector<double> rows(std::size_t(size.height), 0.0);
    for (int y = 0; y < size.height; ++y) {
        const std::uint8_t* row = &rgb[std::size_t(y) * size.width * 3];
        double sum = 0;
        for (int k = 0; k < columns * 3; ++k) sum += DecodeSrgb(row[k]);
        // Averages over columns * 3 channel values, so `columns` must be at least 1.
        rows[std::size_t(y)] = sum / (columns * 3);
    }
    return rows;
}

// Local maxima of a profile, a plateau of equal values counting once.
int CountPeaks(const std::vector<double>& profile) {
    // Equal neighbours collapse first, so a flat top counts once. An end value counts when it is
    // above its single neighbour. Example: 1, 3, 3, 2, 4 becomes 1, 3, 2, 4, which has peaks at 3
    // and 4, so two.
    std::vector<double> runs;
    for (double v : profile) {
        if (runs.empty() || v != runs.back()) runs.push_back(v);
    }
    int peaks = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool above_left = i == 0 || runs[i] > runs[i - 1];
        const bool above_right = i + 1 == runs.size() || runs[i] > runs[i + 1];
        if (above_left && above_right) ++peaks;
    }
    return peaks;
}

// A whole number of mask tiles across (triads of 3 or 4 pixels), so that every row has the
// same share of each phosphor's pixels.
int WholeTriadColumns(int width) {
    // 12 is the least common multiple of 3 and 4, so the result is a multiple of either triad
    // width; for example, 1600 gives 1596 and 1760 gives 1752.
    return width - width % 12;
}

std::string Name(const MonitorMode& mode, OutputSize size) {
    return std::string(mode.name) + " at " + std::to_string(size.width) + "x" +
           std::to_string(size.height);
}

// The cases sit on both sides of each boundary: up to 799 output rows is sharp, 800 to 1199 is
// double scan, 1200 and more is full. Over 400 scanlines these are two and three output rows per
// scanline.
TEST(CrtLevel, FollowsThePixelsEachScanlineGets) {
    struct Case {
        int output_height;
        host::CrtLevel level;
    };
    const Case cases[] = {
        {240, host::CrtLevel::kSharp},      {720, host::CrtLevel::kSharp},
        {799, host::CrtLevel::kSharp},      {800, host::CrtLevel::kDoubleScan},
        {900, host::CrtLevel::kDoubleScan}, {1199, host::CrtLevel::kDoubleScan},
        {1200, host::CrtLevel::kFull},      {2400, host::CrtLevel::kFull},
        {3072, host::CrtLevel::kFull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::ChooseCrtLevel(c.output_height), c.level) << c.output_height << " rows";
    }
}

TEST(CrtParameters, DescribeOneMonitorInBothModes) {
    struct Case {
        MonitorMode mode;
        OutputSize size;
        int scanlines_per_row;
        // The text mode's expected figure is about 2.25 times the mode-13h one, that is 2 dots
        // times the 720/640 clock ratio; the inverted values are about 17.5 and 7.7, hence the
        // tolerance of 0.2.
        double pixels_per_edge_sigma;  // how many source pixels the edge's spread is, inverted
    };
    // The video amplifier's spread is the same time, so the same share of a 640-dot pixel
    // in both modes: a mode-13h pixel is two dots, a text pixel one dot of a faster clock.
    const Case cases[] = {
        {kMode13h, {1600, 1200}, 2, 1.0 / 0.0573},
        {kTextMode, {1600, 1200}, 1, 1.0 / 0.1291},
    };
    for (const Case& c : cases) {
        const host::CrtParameters p =
            host::MakeCrtParameters(c.mode.width, c.mode.height, c.size.width, c.size.height);
        EXPECT_EQ(p.scanlines_per_source_row, c.scanlines_per_row) << c.mode.name;
        EXPECT_NEAR(1.0 / p.edge_sigma_source_pixels, c.pixels_per_edge_sigma, 0.2) << c.mode.name;
        EXPECT_NEAR(p.crt_gamma, 2.4, 1e-6);
        // White and greys stay as they are from the phosphors' primaries to sRGB's: each row of
        // the matrix adds up to 1; and it is close to the identity.
        for (int r = 0; r < 3; ++r) {
            const float* row = &p.phosphor_to_srgb[std::size_t(3 * r)];
            EXPECT_NEAR(row[0] + row[1] + row[2], 1.0, 1e-5) << "row " << r;
            EXPECT_NEAR(row[r], 1.0, 0.1) << "row " << r;
        }
    }
    // A 640x480 source and a zero output size must both be rejected with invalid_argument.
    EXPECT_THROW(host::MakeCrtParameters(640, 480, 1600, 1200), std::invalid_argument);
    EXPECT_THROW(host::MakeCrtParameters(320, 200, 0, 0), std::invalid_argument);
}

TEST(CrtParameters, TheMaskMakesUpTheLightItTakes) {
    for (const OutputSize size : {OutputSize{3200, 2400}, OutputSize{4096, 3072}}) {
        // Both sizes are large enough that a shadow mask is expected.
        const host::CrtParameters p = host::MakeCrtParameters(320, 200, size.width, size.height);
        // ASSERT stops this size when there is no mask, since the loop below would read an unused
        // triad width.
        ASSERT_TRUE(p.mask) << size.width;
        // Across one triad each channel's gains average to 1.
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int x = 0; x < p.mask_triad_pixels; ++x) {
                // For each column, the channel either owns it at full strength or is dimmed by
                // mask_dim; mask_gain must then scale the triad's average back to exactly 1.
                const bool own = host::CrtMaskPhosphor(x, p.mask_triad_pixels) == c;
                sum += (own ? 1.0 : p.mask_dim) * p.mask_gain[std::size_t(c)];
            }
            EXPECT_NEAR(sum / p.mask_triad_pixels, 1.0, 1e-5) << size.width << " channel " << c;
        }
    }
}

// 1064x798 is just under the 800-row boundary, so each size here stays at the sharp level.
TEST(CrtModel, BelowTwoPixelsAScanlineLeavesThePictureToTheSharpScaler) {
    for (const OutputSize size :
         {OutputSize{320, 240}, OutputSize{960, 720}, OutputSize{1064, 798}}) {
        for (const MonitorMode& mode : {kMode13h, kTextMode}) {
            host::CrtRenderer renderer;
            renderer.Configure(mode.width, mode.height, size.width, size.height);
            EXPECT_EQ(renderer.Level(), host::CrtLevel::kSharp) << Name(mode, size);
            const RgbPicture picture = FlatPicture(mode, 0x80, 0x80, 0x80);
            // At the sharp level the renderer has nothing to draw, and BeginFrame must refuse with
            // logic_error; the picture's content does not matter.
            EXPECT_THROW(renderer.BeginFrame(picture.pixels.data(), picture.Pitch()),
                         std::logic_error)
                << Name(mode, size);
        }
    }
}

TEST(CrtModel, AFlatFieldShowsAllFourHundredScanlines) {
    struct Case {
        MonitorMode mode;
        OutputSize size;
        std::uint8_t r, g, b;
    };
    // Sizes include 1760x1320, which gives 3.3 output rows per scanline, so peaks must appear even
    // when scanlines do not fall on whole rows. Mode 13h's 200 rows must also give the full 400
    // scanlines.
    const Case cases[] = {
        {kMode13h, {1600, 1200}, 0x80, 0x80, 0x80},  {kMode13h, {3200, 2400}, 0x80, 0x80, 0x80},
        {kMode13h, {1600, 1200}, 0x20, 0x20, 0xA0},  {kMode13h, {3200, 2400}, 0xC0, 0xC0, 0xC0},
        {kTextMode, {1600, 1200}, 0xAA, 0xAA, 0xAA}, {kTextMode, {3200, 2400}, 0x00, 0x00, 0xAA},
        {kMode13h, {1760, 1320}, 0x80, 0x80, 0x80},  {kTextMode, {4096, 3072}, 0x55, 0xFF, 0x55},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> out = RenderCrt(FlatPicture(c.mode, c.r, c.g, c.b), c.size);
        // Whole triads only, so the mask's columns weigh every row's mean alike and cannot make
        // false peaks.
        const std::vector<double> rows = RowLight(out, c.size, WholeTriadColumns(c.size.width));
        EXPECT_EQ(CountPeaks(rows), host::kMonitorScanlines)
            << Name(c.mode, c.size) << " colour " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// At 2400 rows there are 6 output rows per scanline. The ratio of the light in the gap to the
// light at the centre should rise with brightness: near 1 on white, and below 0.8 on a dark grey.
TEST(CrtModel, TheSpotWidensSoGapsCloseOnWhiteAndShowOnDarkColours) {
    // At 6 rows a scanline, the light between two scanlines against that at a scanline's centre.
    const OutputSize size{3200, 2400};
    auto gap_ratio = [&](std::uint8_t level) {
        const std::vector<double> rows =
            RowLight(RenderCrt(FlatPicture(kMode13h, level, level, level), size), size,
                     WholeTriadColumns(size.width));
        // Scanline 200's rows are 1200 .. 1205: the centre between 1202 and 1203, the gap
        // between 1205 and 1206.
        const double centre = (rows[1202] + rows[1203]) / 2;
        const double gap = (rows[1205] + rows[1206]) / 2;
        return gap / centre;
    };
    const double white = gap_ratio(0xFF);
    const double grey = gap_ratio(0x80);
    const double dark = gap_ratio(0x30);
    EXPECT_GT(white, 0.9);
    EXPECT_LT(dark, 0.8);
    EXPECT_LT(dark, grey);
    EXPECT_LT(grey, white);
}

TEST(CrtModel, BlackStaysBlack) {
    struct Case {
        MonitorMode mode;
        OutputSize size;
    };
    const Case cases[] = {
        {kMode13h, {1200, 900}},  {kMode13h, {1600, 1200}},  {kMode13h, {3200, 2400}},
        {kTextMode, {1120, 840}}, {kTextMode, {1600, 1200}}, {kTextMode, {4096, 3072}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> black = RenderCrt(FlatPicture(c.mode, 0, 0, 0), c.size);
        std::size_t lit = 0;
        // Counts every nonzero channel byte: a black field must encode to exactly zero everywhere.
        for (std::uint8_t v : black) lit += v != 0;
        EXPECT_EQ(lit, 0u) << Name(c.mode, c.size) << ": a black field";

        // A bright patch in the middle lights its surroundings a little, never the far corners.
        RgbPicture patch = FlatPicture(c.mode, 0, 0, 0);
        // A 32x16 source-pixel white patch centred in the picture; the spot, the edges and the
        // glow must all stay short of the output's first and last pixels.
        for (int y = c.mode.height / 2 - 8; y < c.mode.height / 2 + 8; ++y) {
            for (int x = c.mode.width / 2 - 16; x < c.mode.width / 2 + 16; ++x) {
                std::uint8_t* p = patch.At(x, y);
                p[0] = p[1] = p[2] = 0xFF;
            }
        }
        const std::vector<std::uint8_t> out = RenderCrt(patch, c.size);
        // The byte offset of the bottom-right pixel.
        const std::size_t last = out.size() - 3;
        EXPECT_EQ(out[0] | out[1] | out[2], 0) << Name(c.mode, c.size) << ": top-left corner";
        EXPECT_EQ(out[last] | out[last + 1] | out[last + 2], 0)
            << Name(c.mode, c.size) << ": bottom-right";
    }
}

TEST(CrtModel, TheGlassGlowsFaintlyAroundBrightAreas) {
    // A white patch on black: beside it, beyond the reach of the spot and the edges, a faint
    // light that fades with the distance.
    for (const MonitorMode& mode : {kMode13h, kTextMode}) {
        const OutputSize size{1600, 1200};
        RgbPicture patch = FlatPicture(mode, 0, 0, 0);
        // Mode 13h: the patch spans x 144..175 and y 80..119, so at 1600 wide the edge maps to
        // output column 176 * 1600 / 320 = 880.
        const int right_edge = mode.width / 2 + mode.width / 20;
        for (int y = mode.height / 2 - mode.height / 10; y < mode.height / 2 + mode.height / 10;
             ++y) {
            for (int x = mode.width / 2 - mode.width / 20; x < right_edge; ++x) {
                std::uint8_t* p = patch.At(x, y);
                p[0] = p[1] = p[2] = 0xFF;
            }
        }
        const std::vector<std::uint8_t> out = RenderCrt(patch, size);
        // Along the row through the patch's middle, by output columns right of its edge.
        const int y = size.height / 2 + size.height / 800;
        const int edge_x = right_edge * size.width / mode.width;
        auto green_at = [&](int right_of_edge) {
            // Reads the green byte of the pixel `right_of_edge` columns from the patch's right
            // edge in that row.
            return int(out[(std::size_t(y) * size.width + edge_x + right_of_edge) * 3 + 1]);
        };
        const int inside = green_at(-20);
        const int near = green_at(10);
        // 150 columns out is beyond the spot's and the edge's reach, so only the glow can light
        // it.
        const int far = green_at(150);
        EXPECT_GT(inside, 240) << mode.name;
        EXPECT_GT(near, 0) << mode.name;
        EXPECT_LT(near, inside / 4) << mode.name << ": the glow is faint";
        EXPECT_LT(far, near) << mode.name << ": and fades";
    }
}

// Over a white field, the CRT output's mean linear light must stay within 15% of the sharp
// scaler's. Scanline gaps and the mask must be made up for, not darken the picture.
TEST(CrtModel, AWhiteFieldKeepsTheSharpPicturesLight) {
    struct Case {
        MonitorMode mode;
        OutputSize size;
    };
    const Case cases[] = {
        {kMode13h, {1200, 900}},   {kMode13h, {1600, 1200}}, {kMode13h, {3200, 2400}},
        {kMode13h, {4096, 3072}},  {kTextMode, {1120, 840}}, {kTextMode, {1600, 1200}},
        {kTextMode, {3200, 2400}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> crt =
            RenderCrt(FlatPicture(c.mode, 0xFF, 0xFF, 0xFF), c.size);
        host::SharpScaler sharp;
        sharp.Configure(c.mode.width, c.mode.height, c.size.width, c.size.height);
        const std::vector<std::uint32_t> white(std::size_t(c.mode.width) * c.mode.height,
                                               0xFFFFFFFFu);
        std::vector<std::uint32_t> scaled(std::size_t(c.size.width) * c.size.height);
        sharp.Scale(white.data(), scaled.data(), c.size.width);
        double sharp_light = 0;
        for (std::uint32_t pixel : scaled) {
            // The sharp scaler's pixels are 32-bit words whose bytes from bit 16 down are red,
            // green and blue.
            sharp_light += DecodeSrgb(std::uint8_t(pixel >> 16)) +
                           DecodeSrgb(std::uint8_t(pixel >> 8)) + DecodeSrgb(std::uint8_t(pixel));
        }
        sharp_light /= double(scaled.size()) * 3;
        double crt_light = 0;
        for (std::uint8_t v : crt) crt_light += DecodeSrgb(v);
        crt_light /= double(crt.size());
        EXPECT_NEAR(crt_light / sharp_light, 1.0, 0.15) << Name(c.mode, c.size);
    }
}

// Heights 840, 900 and 1188 all fall between 800 and 1199 rows.
TEST(CrtModel, TwoPixelsAScanlineGiveTheDoubleScanLook) {
    for (const OutputSize size :
         {OutputSize{1200, 900}, OutputSize{1120, 840}, OutputSize{1584, 1188}}) {
        for (const MonitorMode& mode : {kMode13h, kTextMode}) {
            host::CrtRenderer renderer;
            renderer.Configure(mode.width, mode.height, size.width, size.height);
            ASSERT_EQ(renderer.Level(), host::CrtLevel::kDoubleScan) << Name(mode, size);
            const std::vector<std::uint8_t> out =
                RenderCrt(FlatPicture(mode, 0x80, 0x60, 0x40), size);
            const std::size_t row_bytes = std::size_t(size.width) * 3;
            bool rows_alike = true;
            // Each row must match the row two above it: a bright and a dim output row per
            // scanline.
            for (int y = 2; y < size.height; ++y) {
                rows_alike &= std::equal(&out[y * row_bytes], &out[(y + 1) * row_bytes],
                                         &out[(y - 2) * row_bytes]);
            }
            EXPECT_TRUE(rows_alike) << Name(mode, size) << ": every other row alike";
            const std::vector<double> rows = RowLight(out, size, size.width);
            const host::CrtParameters& p = renderer.Parameters();
            // The ratio of the dim row's mean linear light to the bright row's must equal the
            // ratio of the two gains, within 0.02.
            EXPECT_NEAR(rows[1] / rows[0], p.double_scan_dim_gain / p.double_scan_bright_gain, 0.02)
                << Name(mode, size);
            EXPECT_LT(rows[1], rows[0]) << Name(mode, size);
        }
    }
}

TEST(CrtModel, TheMaskIsDrawnOnlyWhereEachPhosphorHasAPixel) {
    struct Case {
        OutputSize size;
        int triad_pixels;  // 0: no mask
    };
    // No mask up to 2400 wide; triads of 3 pixels at 3200 and of 4 at 4096.
    const Case cases[] = {
        {{1600, 1200}, 0},
        {{2400, 1800}, 0},
        {{3200, 2400}, 3},
        {{4096, 3072}, 4},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> out =
            RenderCrt(FlatPicture(kMode13h, 0x80, 0x80, 0x80), c.size);
        // A row at a scanline's centre, away from the sides.
        const int y = c.size.height / 2 + c.size.height / 800;
        const std::uint8_t* row = &out[std::size_t(y) * c.size.width * 3];
        std::vector<int> brightest;  // the channel that leads at each column
        // The 40 columns at each side are skipped. A column where no channel strictly leads is
        // recorded as -1.
        for (int x = 40; x < c.size.width - 40; ++x) {
            const std::uint8_t* p = row + 3 * x;
            brightest.push_back(p[0] > p[1] && p[0] > p[2]   ? 0
                                : p[1] > p[2] && p[1] > p[0] ? 1
                                : p[2] > p[0] && p[2] > p[1] ? 2
                                                             : -1);
        }
        const std::string name = std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
        if (c.triad_pixels == 0) {
            // Grey stays grey at every pixel: no phosphor's colour shows.
            int coloured = 0;
            for (int x = 0; x < c.size.width; ++x) {
                const std::uint8_t* p = row + 3 * x;
                // A difference of 1 between channels is allowed for rounding.
                coloured += std::abs(p[0] - p[1]) > 1 || std::abs(p[1] - p[2]) > 1;
            }
            EXPECT_EQ(coloured, 0) << name << ": a grey field stays grey";
            continue;
        }
        bool repeats = true;
        int red = 0, green = 0, blue = 0;
        for (std::size_t i = 0; i < brightest.size(); ++i) {
            // The leading channel must repeat with the triad's period, and each of the three must
            // lead somewhere.
            if (i >= std::size_t(c.triad_pixels))
                repeats &= brightest[i] == brightest[i - c.triad_pixels];
            red += brightest[i] == 0;
            green += brightest[i] == 1;
            blue += brightest[i] == 2;
        }
        EXPECT_TRUE(repeats) << name << ": triads of " << c.triad_pixels << " pixels";
        EXPECT_GT(red, 0) << name;
        EXPECT_GT(green, 0) << name;
        EXPECT_GT(blue, 0) << name;
    }
}

// The edge falls at output column width / 2 in both modes (mode 13h's 160 of 320, text's 360 of
// 720). Between the levels at 4 columns either side, only 1 or 2 columns may lie strictly inside
// the 10%..90% band.
TEST(CrtModel, EdgesAcrossSoftenWithinAPixelOrTwo) {
    // Left half white, right half black: between the levels a few pixels either side of the
    // edge (the black side lit a little by the glow), one or two output columns.
    for (const OutputSize size : {OutputSize{1600, 1200}, OutputSize{3200, 2400}}) {
        for (const MonitorMode& mode : {kMode13h, kTextMode}) {
            RgbPicture picture = FlatPicture(mode, 0, 0, 0);
            for (int y = 0; y < mode.height; ++y) {
                for (int x = 0; x < mode.width / 2; ++x) {
                    std::uint8_t* p = picture.At(x, y);
                    p[0] = p[1] = p[2] = 0xFF;
                }
            }
            const std::vector<std::uint8_t> out = RenderCrt(picture, size);
            const int y = size.height / 2 + size.height / 800;
            const std::uint8_t* row = &out[std::size_t(y) * size.width * 3];
            const int edge = size.width / 2;
            const int high = row[3 * (edge - 4) + 1];
            const int low = row[3 * (edge + 4) + 1];
            // ASSERT so that a flat row cannot pass with zero columns between the levels.
            ASSERT_GT(high - low, 100) << Name(mode, size);
            int between = 0;
            for (int x = edge - 4; x <= edge + 4; ++x) {
                const int v = row[3 * x + 1];
                between += v > low + (high - low) / 10 && v < high - (high - low) / 10;
            }
            EXPECT_GE(between, 1) << Name(mode, size) << ": the edge is softened";
            EXPECT_LE(between, 2) << Name(mode, size) << ": the pixel keeps its rectangle";
        }
    }
}

TEST(CrtModel, RowsDrawnInPiecesMatchTheWholeFrame) {
    const RgbPicture picture = TitleScreenPicture();
    for (const OutputSize size :
         {OutputSize{1200, 900}, OutputSize{1600, 1200}, OutputSize{3200, 2400}}) {
        host::CrtRenderer renderer;
        renderer.Configure(picture.width, picture.height, size.width, size.height);
        const std::size_t pitch = std::size_t(size.width) * 3;
        std::vector<std::uint8_t> whole(pitch * size.height);
        renderer.Render(picture.pixels.data(), picture.Pitch(), whole.data(), pitch);
        // The 0x5A filler makes any byte that RenderRows leaves unwritten show up as a difference.
        std::vector<std::uint8_t> pieces(pitch * size.height, 0x5A);
        renderer.BeginFrame(picture.pixels.data(), picture.Pitch());
        // Bands of 7 rows do not divide 900, 1200 or 2400, so the last call asks for rows past the
        // frame's end; for example, at 1200 rows it starts at 1197 with 3 left. RenderRows must
        // stop at the last row.
        for (int first = 0; first < size.height; first += 7) {
            renderer.RenderRows(pieces.data(), pitch, first, 7);
        }
        EXPECT_TRUE(whole == pieces) << size.width << "x" << size.height;
    }
}

TEST(CrtModel, TellsWhetherTheFrameChanged) {
    RgbPicture picture = TitleScreenPicture();
    host::CrtRenderer renderer;
    renderer.Configure(picture.width, picture.height, 1600, 1200);
    struct Step {
        const char* what;
        int changed_pixel;  // -1: none
        bool changed;
    };
    const Step steps[] = {
        {"the first frame", -1, true},
        {"the same picture again", -1, false},
        {"one pixel of the last row", 199 * 320 + 319, true},
        {"that picture again", -1, false},
        {"the first pixel", 0, true},
    };
    for (const Step& step : steps) {
        if (step.changed_pixel >= 0)
            picture.pixels[std::size_t(step.changed_pixel) * 3 + 1] ^= 0x40;
        renderer.BeginFrame(picture.pixels.data(), picture.Pitch());
        // FrameChanged reports on the frame given to the latest BeginFrame, against the one before
        // it.
        EXPECT_EQ(renderer.FrameChanged(), step.changed) << step.what;
    }
    // A new size draws anew.
    renderer.Configure(picture.width, picture.height, 3200, 2400);
    renderer.BeginFrame(picture.pixels.data(), picture.Pitch());
    EXPECT_TRUE(renderer.FrameChanged()) << "after a new size";
}

}  // namespace
