#include "effects/scroller.h"

#include <algorithm>

#include "pc/services.h"
#include "screen/layout.h"

std::array<std::uint8_t, kScrollBitmapSize> ScrollBitmap;
std::int16_t scrollColumn;

void BuildScrollBitmap() {
    const auto& font = pc::BiosFont();
    std::size_t next = 0;
    for (int i = 1; i <= kScrollTextPositions; ++i) {
        // The text holds codes below 128 only, so every glyph lies inside the ROM table.
        const int g = scrollText[i];
        for (int j = 0; j < kGlyphColumns; ++j) {
            const std::uint8_t mask = 0x80 >> j;
            for (int r = 0; r < kGlyphRows; ++r) {
                const bool set = (font[g * pc::kRomFontGlyphRows + r] & mask) != 0;
                ScrollBitmap[next++] = set ? static_cast<std::uint8_t>(kScrollerFirstIndex + r) : 0;
            }
        }
    }
}

void ScrollStep() {
    std::uint8_t* const screen = pc::VideoRam().data();
    for (int row = kScrollerFirstRow; row < kScrollerFirstRow + kScrollerRows; ++row) {
        std::uint8_t* const line = screen + row * kScreenWidth;
        // Ascending, so each pixel moves before its left neighbour's place is reused; the
        // pixel at column 0 drops out.
        std::copy(line + 1, line + kScreenWidth, line);
    }
    const std::int16_t c = scrollColumn;
    scrollColumn += 2;
    if (scrollColumn > kLastScrollColumn) scrollColumn = 0;
    const std::uint8_t* const column = ScrollBitmap.data() + (c + 1) * kGlyphRows;
    for (int r = 0; r < kGlyphRows; ++r) {
        screen[(kScrollerFirstRow + r) * kScreenWidth + kScreenWidth - 1] = column[r];
    }
}
