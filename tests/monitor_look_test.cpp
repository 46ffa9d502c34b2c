// The monitor's look as a parameter of the one renderer: the CRT look is the CRT model's own
// picture in the host's byte order, on one thread or two, the sharp picture where the model
// leaves it sharp, and a picture the model would draw the same is not drawn again.

#include "host/monitor/monitor_look.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/monitor/crt_level.h"
#include "host/monitor/crt_renderer.h"
#include "host/monitor/monitor_renderer.h"
#include "host/monitor/text_renderer.h"

namespace {

// Every kind of edge in mode 13h: columns and rows of different colours through a DAC of
// many colours.
host::MonitorPicture Graphics(int seed) {
    // Index = x/3 + (y/2)*7 + seed, mod 256: columns three pixels wide and bands two rows tall,
    // each band shifted by 7, so the picture has edges in both directions; for example x=5, y=3,
    // seed 0 gives 1 + 7 = 8.
    host::MonitorPicture picture;
    pc::VideoMemory pixels;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            pixels[std::size_t(y * pc::kScreenWidth + x)] =
                std::uint8_t((x / 3 + (y / 2) * 7 + seed) % 256);
        }
    }
    pc::DacComponents dac{};
    // Components stay in the DAC's 6-bit range 0..63; i=6 gives 66 % 64 = 2, so neighbouring
    // entries differ in colour.
    for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = std::uint8_t((i * 11) % 64);
    picture.TakeGraphics(pixels, dac);
    return picture;
}

host::MonitorPicture Text() {
    host::MonitorPicture picture;
    pc::TextScreen screen;
    // Fills row 3 with A..Z repeating; the attribute column % 16 cycles through all 16
    // foregrounds, and its upper four bits stay zero.
    for (int column = 0; column < 80; ++column) {
        screen.SetCell(3, column, {std::uint8_t('A' + column % 26), std::uint8_t(column % 16)});
    }
    picture.TakeText(screen, 0);
    return picture;
}

// What the CRT model draws of `picture` at width x height, as words in `order`.
std::vector<std::uint32_t> ModelPicture(const host::MonitorPicture& picture, int width, int height,
                                        host::PixelOrder order) {
    std::vector<std::uint32_t> words;
    // The picture is first turned into ARGB words; red, green and blue are then taken from bits
    // 16–23, 8–15 and 0–7 into packed 3-byte pixels, which is the form the CRT model takes.
    host::MonitorRenderer::ToPixels(picture, host::PixelOrder::Argb, words);
    // The model's source size follows the picture's mode: the 320-wide screen for graphics, the
    // text renderer's size for text.
    const int source_width = picture.graphics ? pc::kScreenWidth : host::kTextWidth;
    const int source_height = picture.graphics ? pc::kScreenHeight : host::kTextHeight;
    std::vector<std::uint8_t> source;
    for (const std::uint32_t word : words) {
        source.insert(source.end(),
                      {std::uint8_t(word >> 16), std::uint8_t(word >> 8), std::uint8_t(word)});
    }
    host::CrtRenderer crt;
    crt.Configure(source_width, source_height, width, height);
    std::vector<std::uint8_t> drawn(std::size_t(width) * height * 3);
    // Both strides are width*3 because the source and drawn buffers hold packed rows with no
    // padding.
    crt.Render(source.data(), std::size_t(source_width) * 3, drawn.data(), std::size_t(width) * 3);
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < drawn.size(); i += 3) {
        // Each drawn RGB triple is packed into a word in the requested order, so the result can be
        // compared word for word with the renderer's target.
        expected.push_back(host::PixelOf({drawn[i], drawn[i + 1], drawn[i + 2]}, order));
    }
    return expected;
}

std::vector<std::uint32_t> Enlarged(const host::MonitorPicture& picture, host::MonitorLook look,
                                    int threads, host::PixelOrder order, int width, int height) {
    host::MonitorRenderer renderer(order);
    renderer.SetLook(look, threads);
    EXPECT_TRUE(renderer.Render(picture));
    // Rows further apart than the picture is wide, as a window's surface has them.
    const int pitch = width + 7;
    std::vector<std::uint32_t> target(std::size_t(pitch) * height, 0x12345678u);
    // With false (nothing kept in the target), a single run covering every row must be returned.
    const auto runs = renderer.Enlarge(target.data(), pitch, width, height, false);
    EXPECT_EQ(runs, (std::vector<host::MonitorRenderer::RowRun>{{0, height}}));
    std::vector<std::uint32_t> picture_only;
    for (int y = 0; y < height; ++y) {
        const auto row = target.begin() + std::ptrdiff_t(y) * pitch;
        picture_only.insert(picture_only.end(), row, row + width);
        // row[width] is the first spare word after the picture in this row; it must still hold the
        // fill.
        EXPECT_EQ(row[width], 0x12345678u) << "beyond the picture, row " << y;
    }
    return picture_only;
}

struct LookCase {
    const char* name;
    bool text;
    int width, height;
    host::PixelOrder order;
    int threads;
    friend void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }
};

class CrtLook : public testing::TestWithParam<LookCase> {};

TEST_P(CrtLook, IsTheModelsPictureOrTheSharpOneWhereTheModelKeepsItSharp) {
    const LookCase& c = GetParam();
    const host::MonitorPicture picture = c.text ? Text() : Graphics(0);
    const auto crt =
        Enlarged(picture, host::MonitorLook::Crt, c.threads, c.order, c.width, c.height);
    // The branch follows ChooseCrtLevel rather than the case's name: where the level is sharp, the
    // CRT look must equal the sharp look exactly; elsewhere it must equal the model's picture and
    // differ from the sharp one.
    if (host::ChooseCrtLevel(c.height) == host::CrtLevel::kSharp) {
        EXPECT_EQ(crt, Enlarged(picture, host::MonitorLook::Sharp, 1, c.order, c.width, c.height));
    } else {
        EXPECT_EQ(crt, ModelPicture(picture, c.width, c.height, c.order));
        EXPECT_NE(crt, Enlarged(picture, host::MonitorLook::Sharp, 1, c.order, c.width, c.height));
    }
}

INSTANTIATE_TEST_SUITE_P(
    MonitorRenderer, CrtLook,
    testing::Values(
        LookCase{"SharpLevelGraphics", false, 960, 720, host::PixelOrder::Argb, 2},
        LookCase{"SharpLevelText", true, 1024, 768, host::PixelOrder::Argb, 1},
        LookCase{"DoubleScanGraphics", false, 1200, 900, host::PixelOrder::Argb, 1},
        LookCase{"DoubleScanTextRgba", true, 1280, 960, host::PixelOrder::Rgba, 2},
        LookCase{"FullGraphicsOneThread", false, 1600, 1200, host::PixelOrder::Argb, 1},
        LookCase{"FullGraphicsTwoThreads", false, 1600, 1200, host::PixelOrder::Argb, 2},
        LookCase{"FullTextTwoThreadsRgba", true, 1600, 1200, host::PixelOrder::Rgba, 2},
        LookCase{"FullOddHeightTwoThreads", false, 1604, 1203, host::PixelOrder::Argb, 2}),
    [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST(MonitorRenderer, WithTheCrtLookAChangeRedrawsTheWholePictureAndNoChangeNothing) {
    constexpr int kWidth = 1600;
    constexpr int kHeight = 1200;
    host::MonitorRenderer renderer;
    renderer.SetLook(host::MonitorLook::Crt, 2);
    std::vector<std::uint32_t> target(std::size_t(kWidth) * kHeight);
    ASSERT_TRUE(renderer.Render(Graphics(0)));
    // The first Enlarge fills the target, so the later calls that keep the target have a previous
    // picture underneath.
    renderer.Enlarge(target.data(), kWidth, kWidth, kHeight, true);

    // One pixel changed: its glow reaches every row.
    host::MonitorPicture changed = Graphics(0);
    // Pixel (10, 100), with index 100*320+10; the XOR gives it another DAC index.
    changed.pixels[100 * 320 + 10] ^= 0x55;
    ASSERT_TRUE(renderer.Render(changed));
    // A single changed pixel still returns one run of all 1200 rows, because the CRT look redraws
    // the whole picture.
    EXPECT_EQ(renderer.Enlarge(target.data(), kWidth, kWidth, kHeight, true),
              (std::vector<host::MonitorRenderer::RowRun>{{0, kHeight}}));
    EXPECT_EQ(target, ModelPicture(changed, kWidth, kHeight, host::PixelOrder::Argb));

    // Shown afresh (a window uncovered), the same screen: the model's picture stands as it is
    // where the caller keeps it, and is drawn whole where it does not.
    renderer.Forget();
    ASSERT_TRUE(renderer.Render(changed));
    std::vector<std::uint32_t> kept = target;
    EXPECT_TRUE(renderer.Enlarge(kept.data(), kWidth, kWidth, kHeight, true).empty());
    EXPECT_EQ(kept, target);
    std::vector<std::uint32_t> fresh(target.size());
    // A fresh target gets the whole picture, identical to the one drawn before.
    EXPECT_EQ(renderer.Enlarge(fresh.data(), kWidth, kWidth, kHeight, false),
              (std::vector<host::MonitorRenderer::RowRun>{{0, kHeight}}));
    EXPECT_EQ(fresh, target);
}

struct ResolveCase {
    const char* name;
    host::MonitorChoice choice;
    bool graphics_processor;
    host::MonitorLook look;
    friend void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }
};

class MonitorChoiceResolved : public testing::TestWithParam<ResolveCase> {};

TEST_P(MonitorChoiceResolved, AutomaticIsTheModelOnlyWhereAGraphicsProcessorDrawsIt) {
    const ResolveCase& c = GetParam();
    // Automatic becomes the CRT look only with a graphics processor; Sharp and Crt are kept as
    // chosen whether there is one or not.
    EXPECT_EQ(host::ResolveMonitorLook(c.choice, c.graphics_processor), c.look);
}

INSTANTIATE_TEST_SUITE_P(
    MonitorLook, MonitorChoiceResolved,
    testing::Values(
        ResolveCase{"AutoWithGpu", host::MonitorChoice::Automatic, true, host::MonitorLook::Crt},
        ResolveCase{"AutoWithoutGpu", host::MonitorChoice::Automatic, false,
                    host::MonitorLook::Sharp},
        ResolveCase{"SharpWithGpu", host::MonitorChoice::Sharp, true, host::MonitorLook::Sharp},
        ResolveCase{"CrtWithoutGpu", host::MonitorChoice::Crt, false, host::MonitorLook::Crt}),
    [](const testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

}  // namespace
