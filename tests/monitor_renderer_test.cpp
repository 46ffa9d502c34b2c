// The one renderer every host shows the monitor through: a retrace's picture in pixels, which
// rows changed since the last picture, and the picture enlarged.

#include "host/monitor/monitor_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/monitor/text_renderer.h"

namespace {

// Retrace counts half a blink period apart; the text test below shows the cursor is drawn
// differently at these two counts and identically at kCursorLit + 1.
constexpr std::int64_t kCursorLit = 0;
constexpr std::int64_t kCursorDark = host::kCursorBlinkPeriod_frames / 2;

host::MonitorPicture Graphics(std::uint8_t fill) {
    host::MonitorPicture picture;
    pc::VideoMemory pixels;
    // Every pixel shows the same DAC entry, fill, so changing that entry changes every row.
    pixels.fill(fill);
    pc::DacComponents dac{};
    for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = std::uint8_t((i * 7) % 64);
    picture.TakeGraphics(pixels, dac);
    return picture;
}

host::MonitorPicture Text(std::int64_t retrace) {
    host::MonitorPicture picture;
    pc::TextScreen screen;
    // One visible cell, with the cursor on the last row; the retrace sets the blink phase.
    screen.SetCell(0, 0, {'A', 0x07});
    screen.SetCursor(24, 0);
    picture.TakeText(screen, retrace);
    return picture;
}

std::vector<int> ChangedRows(const host::MonitorRenderer& renderer) {
    std::vector<int> rows;
    // Collects the indices of the rows the last Render or RenderPixels flagged as changed.
    for (std::size_t y = 0; y < renderer.ChangedRows().size(); ++y) {
        if (renderer.ChangedRows()[y]) rows.push_back(int(y));
    }
    return rows;
}

}  // namespace

TEST(MonitorRenderer, EveryDacEntryIsShownByTheWideningRuleInEitherByteOrder) {
    host::MonitorPicture picture = Graphics(0);
    // The index is truncated to 8 bits, so pixel i of the first 256 shows DAC entry i, and entry
    // is read back at Pixels()[entry].
    for (int i = 0; i < pc::kVideoMemorySize; ++i) picture.pixels[std::size_t(i)] = std::uint8_t(i);
    for (const host::PixelOrder order : {host::PixelOrder::Argb, host::PixelOrder::Rgba}) {
        host::MonitorRenderer renderer(order);
        ASSERT_TRUE(renderer.Render(picture));
        ASSERT_EQ(renderer.Width(), 320);
        ASSERT_EQ(renderer.Height(), 200);
        for (int entry = 0; entry < 256; ++entry) {
            const auto widen = [&](int k) {
                const int c = picture.dac[std::size_t(3 * entry + k)];
                // Widens a 6-bit component to 8 bits by repeating its top bits: 63 gives 252|3 =
                // 255, 32 gives 128|2 = 130, and 0 stays 0.
                return std::uint32_t((c << 2) | (c >> 4));
            };
            // Alpha is 0xFF in both orders; Argb puts red at bits 16–23, and Rgba swaps red and
            // blue within the word.
            const std::uint32_t expected =
                order == host::PixelOrder::Argb
                    ? 0xFF000000u | widen(0) << 16 | widen(1) << 8 | widen(2)
                    : 0xFF000000u | widen(2) << 16 | widen(1) << 8 | widen(0);
            EXPECT_EQ(renderer.Pixels()[std::size_t(entry)], expected) << "entry " << entry;
        }
    }
}

TEST(MonitorRenderer, TellsWhichRowsChangedSinceTheLastPicture) {
    host::MonitorRenderer renderer;
    host::MonitorPicture picture = Graphics(3);
    ASSERT_TRUE(renderer.Render(picture));
    EXPECT_EQ(ChangedRows(renderer).size(), 200u) << "the first picture is new throughout";
    EXPECT_FALSE(renderer.Render(picture)) << "the same picture again";

    // Row 5 and the last row, 199, are changed, so exactly those two rows must be flagged.
    picture.pixels[5 * 320 + 17] = 9;
    picture.pixels[199 * 320] = 9;
    ASSERT_TRUE(renderer.Render(picture));
    EXPECT_EQ(ChangedRows(renderer), (std::vector<int>{5, 199}));

    // A DAC entry no pixel shows, then another index of the same colour: nothing new.
    picture.dac[3 * 200] = picture.dac[3 * 9];
    picture.dac[3 * 200 + 1] = picture.dac[3 * 9 + 1];
    picture.dac[3 * 200 + 2] = picture.dac[3 * 9 + 2];
    EXPECT_FALSE(renderer.Render(picture));
    // The pixel moves from index 9 to index 200, which now hold the same colour; no change is
    // reported, so rows are compared by colour, not by index.
    picture.pixels[5 * 320 + 17] = 200;
    EXPECT_FALSE(renderer.Render(picture));
    // A DAC entry that is shown changes every row it is in.
    picture.dac[3 * 3] ^= 1;
    ASSERT_TRUE(renderer.Render(picture));
    EXPECT_EQ(ChangedRows(renderer).size(), 200u);

    // Forget drops the previous picture, so the next Render compares against nothing and flags
    // every row.
    renderer.Forget();
    ASSERT_TRUE(renderer.Render(picture));
    EXPECT_EQ(ChangedRows(renderer).size(), 200u) << "forgotten: new throughout";
}

TEST(MonitorRenderer, ATextScreenIsNewWhenItsBlinkPhaseIsAndAModeChangeIsNewThroughout) {
    host::MonitorRenderer renderer;
    ASSERT_TRUE(renderer.Render(Text(kCursorLit)));
    // A text screen is rendered at 720x400, not at the 320x200 of graphics.
    EXPECT_EQ(renderer.Width(), 720);
    EXPECT_EQ(renderer.Height(), 400);
    EXPECT_FALSE(renderer.Render(Text(kCursorLit + 1))) << "the same phases";
    ASSERT_TRUE(renderer.Render(Text(kCursorDark)));
    std::vector<int> cursor_rows;
    // The cursor's rows: row 24 times the cell height, plus each cursor line from the first to the
    // last.
    for (int line = host::kCursorFirstLine; line <= host::kCursorLastLine; ++line) {
        cursor_rows.push_back(24 * host::kTextCellHeight + line);
    }
    EXPECT_EQ(ChangedRows(renderer), cursor_rows);

    // A change of mode changes the size, so every row of the new size is flagged: 200 for
    // graphics, then 400 for text.
    ASSERT_TRUE(renderer.Render(Graphics(1)));
    EXPECT_EQ(ChangedRows(renderer).size(), 200u);
    ASSERT_TRUE(renderer.Render(Text(kCursorDark)));
    EXPECT_EQ(ChangedRows(renderer).size(), 400u);
}

TEST(MonitorRenderer, EnlargingTheChangedRowsLeavesWhatEnlargingEverythingWould) {
    constexpr int kWidth = 960;
    constexpr int kHeight = 720;
    host::MonitorRenderer renderer;
    host::MonitorPicture picture = Graphics(2);
    ASSERT_TRUE(renderer.Render(picture));
    std::vector<std::uint32_t> step(kWidth * kHeight);
    // A full enlargement first, so the kept enlargement below has the previous picture to build
    // on.
    renderer.Enlarge(step.data(), kWidth, kWidth, kHeight, false);

    for (int x = 0; x < 320; ++x) picture.pixels[std::size_t(100 * 320 + x)] = std::uint8_t(x);
    ASSERT_TRUE(renderer.Render(picture));
    // With true, only runs of rows around changed source row 100 are written; together they must
    // stay under a tenth of the 720 rows.
    const auto runs = renderer.Enlarge(step.data(), kWidth, kWidth, kHeight, true);
    ASSERT_FALSE(runs.empty());
    int written = 0;
    for (const auto& [first, count] : runs) written += count;
    EXPECT_LT(written, kHeight / 10) << "only the rows near the changed one";

    std::vector<std::uint32_t> whole(kWidth * kHeight);
    renderer.Enlarge(whole.data(), kWidth, kWidth, kHeight, false);
    // Writing only those runs must leave exactly what a full enlargement of the new picture gives.
    EXPECT_EQ(step, whole);
}

TEST(MonitorRenderer, TakesReadyPixelsAsAPictureWithTheChangedRowsRelativeToTheLast) {
    // Pixels made elsewhere (a blend of retraces) take the place of a picture's: rows are
    // flagged against whichever came last, and a change of size is new throughout.
    host::MonitorRenderer renderer;
    const host::MonitorPicture picture = Graphics(2);
    ASSERT_TRUE(renderer.Render(picture));
    std::vector<std::uint32_t> pixels(renderer.Pixels().begin(), renderer.Pixels().end());
    // The picture's own pixels compare equal to the last picture, so nothing is new and no rows
    // are flagged.
    EXPECT_FALSE(renderer.RenderPixels(pixels, 320, 200)) << "the picture's own pixels";
    EXPECT_TRUE(ChangedRows(renderer).empty());

    // Changes one pixel in row 7 and one in row 150; only those two rows may be flagged.
    pixels[7 * 320 + 3] ^= 0x00010101;
    pixels[150 * 320] ^= 0x00100000;
    ASSERT_TRUE(renderer.RenderPixels(pixels, 320, 200));
    EXPECT_EQ(ChangedRows(renderer), (std::vector<int>{7, 150}));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), renderer.Pixels().begin(),
                           renderer.Pixels().end()));
    EXPECT_FALSE(renderer.RenderPixels(pixels, 320, 200)) << "the same pixels again";
    EXPECT_TRUE(ChangedRows(renderer).empty());

    // The picture again: the two rows go back, even though the picture itself is the one
    // rendered before.
    ASSERT_TRUE(renderer.Render(picture));
    EXPECT_EQ(ChangedRows(renderer), (std::vector<int>{7, 150}));

    // Pixels of another size, then the picture at its own: new throughout each time.
    const std::vector<std::uint32_t> small(16 * 10, 0xFF123456u);
    // A 16x10 size differs from 320x200, so every row counts as new, and so does every row when
    // the picture at its own size comes back.
    ASSERT_TRUE(renderer.RenderPixels(small, 16, 10));
    EXPECT_EQ(renderer.Width(), 16);
    EXPECT_EQ(renderer.Height(), 10);
    EXPECT_EQ(ChangedRows(renderer).size(), 10u);
    ASSERT_TRUE(renderer.Render(picture));
    EXPECT_EQ(ChangedRows(renderer).size(), 200u);
}

TEST(MonitorRenderer, EnlargesReadyPixelsAsThePictureTheyCameFrom) {
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    host::MonitorPicture picture = Graphics(2);
    for (int x = 0; x < 320; ++x) picture.pixels[std::size_t(60 * 320 + x)] = std::uint8_t(x);
    host::MonitorRenderer from_picture;
    ASSERT_TRUE(from_picture.Render(picture));
    std::vector<std::uint32_t> expected(kWidth * kHeight);
    from_picture.Enlarge(expected.data(), kWidth, kWidth, kHeight, false);

    host::MonitorRenderer from_pixels;
    // The same pixels given as ready pixels must enlarge exactly as the picture that produced
    // them, so enlargement depends only on the pixels and their size.
    ASSERT_TRUE(from_pixels.RenderPixels(from_picture.Pixels(), 320, 200));
    std::vector<std::uint32_t> enlarged(kWidth * kHeight);
    from_pixels.Enlarge(enlarged.data(), kWidth, kWidth, kHeight, false);
    EXPECT_EQ(enlarged, expected);
}
