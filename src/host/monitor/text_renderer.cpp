/*
 * Builds the 16-colour text palette and turns a text screen into one colour number per pixel for a
 * given retrace. RenderText walks each of the 80 x 25 cells and each of its 16 lines, takes that
 * line's bits from VgaFont, and writes eight font columns plus a ninth. The blink phases come from
 * the frame through CursorLit and BlinkingLit. TextColour and TextColourArgb widen a palette entry
 * through the DAC for display.
 */
#include "host/monitor/text_renderer.h"

#include "host/monitor/dac_colour.h"
#include "pc/vga_font.h"

namespace host {

namespace {
// Bright components are kDark + kLight, 0x2A + 0x15 = 0x3F, which is kFull; brown's green uses
// kLight alone.
constexpr std::uint8_t kDark = 0x2A;
constexpr std::uint8_t kLight = 0x15;
constexpr std::uint8_t kFull = 0x3F;
}  // namespace

const std::array<std::array<std::uint8_t, 3>, kTextColours> kTextPalette = {{
    {0, 0, 0},                 // black
    {0, 0, kDark},             // blue
    {0, kDark, 0},             // green
    {0, kDark, kDark},         // cyan
    {kDark, 0, 0},             // red
    {kDark, 0, kDark},         // magenta
    {kDark, kLight, 0},        // brown
    {kDark, kDark, kDark},     // light grey
    {kLight, kLight, kLight},  // dark grey
    {kLight, kLight, kFull},   // light blue
    {kLight, kFull, kLight},   // light green
    {kLight, kFull, kFull},    // light cyan
    {kFull, kLight, kLight},   // light red
    {kFull, kLight, kFull},    // light magenta
    {kFull, kFull, kLight},    // yellow
    {kFull, kFull, kFull},     // white
}};

// `colour` indexes the 16-entry palette directly, so it must be 0..15.
Rgb TextColour(int colour) {
    return DacColour(kTextPalette[std::size_t(colour)].data());
}

std::uint32_t TextColourArgb(int colour) {
    return PixelOf(TextColour(colour), PixelOrder::Argb);
}

// Lit in the first half of each 16-frame period: frame 7 gives 7 < 8 and is lit, frame 8 is dark,
// and frame 16 starts over lit.
bool CursorLit(std::int64_t frame) {
    return frame % kCursorBlinkPeriod_frames < kCursorBlinkPeriod_frames / 2;
}

// Over a 32-frame period, frame 20 gives 20 % 32 = 20, which is not below 16, so blinking
// characters are dark.
bool BlinkingLit(std::int64_t frame) {
    return frame % kTextBlinkPeriod_frames < kTextBlinkPeriod_frames / 2;
}

void RenderText(const pc::TextScreen& screen, std::int64_t frame, std::span<std::uint8_t> pixels) {
    const bool blinking_lit = BlinkingLit(frame);
    for (int row = 0; row < pc::kTextRows; ++row) {
        for (int column = 0; column < pc::kTextColumns; ++column) {
            const pc::TextCell cell = screen.Cell(row, column);
            const std::uint8_t foreground = cell.attribute & 0x0F;
            // With blinking on, as the BIOS leaves it, bit 7 blinks and the background has
            // only the eight dark colours.
            const std::uint8_t background = (cell.attribute >> 4) & 0x07;
            // A cell without the blink bit is always lit; one with it loses its glyph in the dark
            // half, leaving only background.
            const bool lit = (cell.attribute & pc::kAttributeBlink) == 0 || blinking_lit;
            const bool line_drawing = pc::RepeatsEighthColumn(cell.character);
            const bool cursor_here =
                CursorLit(frame) && row == screen.CursorRow() && column == screen.CursorColumn();
            for (int line = 0; line < kTextCellHeight; ++line) {
                std::uint8_t bits =
                    lit ? VgaFont[std::size_t(cell.character) * pc::kVgaFontGlyphRows +
                                  std::size_t(line)]
                        : 0;
                bool ninth = line_drawing && (bits & 0x01) != 0;
                if (cursor_here && line >= kCursorFirstLine && line <= kCursorLastLine) {
                    bits = 0xFF;
                    ninth = true;
                }
                std::uint8_t* out =
                    pixels.data() + std::size_t((row * kTextCellHeight + line) * kTextWidth +
                                                column * kTextCellWidth);
                // Bit 7 of the font byte is the leftmost pixel.
                for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? foreground : background;
                out[8] = ninth ? foreground : background;
            }
        }
    }
}

}  // namespace host
