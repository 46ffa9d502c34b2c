// The text screen as the monitor shows it: 9 x 16 cells from the adapter's font, the line
// drawing codes joined through the ninth column, the 16 text colours, blink and cursor.

#include "host/text_renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/dac_colour.h"
#include "pc/vga_font.h"

namespace {

struct Rendered {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(host::kTextPixels);
    std::uint8_t At(int x, int y) const { return pixels[std::size_t(y * host::kTextWidth + x)]; }
};

// A frame at which the cursor and blinking characters are lit, and one where neither is.
constexpr std::int64_t kLitFrame = 0;
constexpr std::int64_t kDarkFrame = 24;

Rendered Render(const pc::TextScreen& screen, std::int64_t frame) {
    Rendered out;
    host::RenderText(screen, frame, out.pixels);
    return out;
}

// A screen whose cursor stands away from the test's cells.
pc::TextScreen Screen() {
    pc::TextScreen screen;
    screen.SetCursor(24, 79);
    return screen;
}

}  // namespace

TEST(TextRenderer, AFullBlockIsASolidNineBySixteenCell) {
    pc::TextScreen screen = Screen();
    screen.SetCell(2, 3, {0xDB, 0x0F});
    const Rendered out = Render(screen, kDarkFrame);
    int lit = 0;
    for (int y = 0; y < host::kTextHeight; ++y) {
        for (int x = 0; x < host::kTextWidth; ++x) {
            const bool inside = x >= 3 * 9 && x < 4 * 9 && y >= 2 * 16 && y < 3 * 16;
            ASSERT_EQ(out.At(x, y), inside ? 15 : 0) << x << ", " << y;
            lit += inside;
        }
    }
    EXPECT_EQ(lit, 9 * 16);
}

TEST(TextRenderer, LineDrawingJoinsAcrossCellsAndOtherCodesKeepTheNinthColumnBlank) {
    pc::TextScreen screen = Screen();
    for (int column = 10; column < 13; ++column) screen.SetCell(5, column, {0xCD, 0x0E});  // ═══
    const Rendered out = Render(screen, kDarkFrame);
    int line_rows = 0;
    for (int line = 0; line < 16; ++line) {
        const int y = 5 * 16 + line;
        const bool stroke = VgaFont[0xCD * 16 + std::size_t(line)] != 0;
        line_rows += stroke;
        for (int x = 10 * 9; x < 13 * 9; ++x) {
            ASSERT_EQ(out.At(x, y), stroke ? 14 : 0)
                << "the double line is unbroken at " << x << ", " << y;
        }
    }
    EXPECT_EQ(line_rows, 2) << "a double line has two strokes";

    // Codes outside C0h..DFh leave the ninth column to the background, even where their eighth
    // column is set: the medium shade's cells stand apart.
    screen.SetCell(7, 0, {0xB1, 0x07});
    const Rendered shade = Render(screen, kLitFrame);
    for (int y = 7 * 16; y < 8 * 16; ++y) EXPECT_EQ(shade.At(8, y), 0) << y;
}

TEST(TextRenderer, TheSixteenColoursAreTheVgaTextColoursWithBrownForSix) {
    const std::uint32_t expected[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                        0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                                        0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                        0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(host::TextColourArgb(i), expected[i]) << "colour " << i;
}

TEST(TextRenderer, BackgroundFillsTheCellAndBlinkingCharactersGoOutOnTheirPhase) {
    pc::TextScreen screen = Screen();
    screen.SetCell(0, 0, {' ', 0x1F});          // white on blue
    screen.SetCell(0, 1, {0xDB, 0x8E | 0x20});  // blinking yellow block on green
    const Rendered lit = Render(screen, kLitFrame);
    const Rendered dark = Render(screen, kDarkFrame);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(lit.At(x, y), 1);
            EXPECT_EQ(lit.At(9 + x, y), 14);
            EXPECT_EQ(dark.At(9 + x, y), 2) << "only the background while the blink is off";
        }
    }
}

TEST(TextRenderer, TheCursorIsABlinkingUnderlineInTheCellsForegroundColour) {
    pc::TextScreen screen;
    screen.SetCell(3, 4, {' ', 0x0A});
    screen.SetCursor(3, 4);
    for (const std::int64_t frame :
         {std::int64_t{0}, std::int64_t{7}, std::int64_t{8}, std::int64_t{15}, std::int64_t{16}}) {
        const bool lit = host::CursorLit(frame);
        EXPECT_EQ(lit, frame % 16 < 8) << frame;
        const Rendered out = Render(screen, frame);
        for (int line = 0; line < 16; ++line) {
            const bool underline = lit && (line == 13 || line == 14);
            for (int x = 4 * 9; x < 5 * 9; ++x) {
                ASSERT_EQ(out.At(x, 3 * 16 + line), underline ? 10 : 0)
                    << "frame " << frame << ", line " << line;
            }
        }
    }
    // Blinking characters change half as often as the cursor.
    EXPECT_TRUE(host::BlinkingLit(15));
    EXPECT_FALSE(host::BlinkingLit(16));
    EXPECT_TRUE(host::BlinkingLit(32));
}
