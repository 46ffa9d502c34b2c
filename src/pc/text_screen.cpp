/*
 * Clears, blanks, scrolls and places the cursor on the text screen, all through SetCell and the
 * raw byte array.
 */
#include "pc/text_screen.h"

#include <algorithm>

namespace pc {

void TextScreen::Clear() {
    for (int row = 0; row < kTextRows; ++row) BlankRow(row, 0, kTextColumns - 1, kNormalAttribute);
    SetCursor(0, 0);
}

void TextScreen::BlankRow(int row, int first, int last, std::uint8_t attribute) {
    for (int column = first; column <= last; ++column) SetCell(row, column, {' ', attribute});
}

void TextScreen::ScrollUp(std::uint8_t attribute) {
    // Rows are 160 bytes apart, so this moves rows 1..24 into 0..23, and the old bottom row is
    // then overwritten.
    std::copy(memory_.begin() + 2 * kTextColumns, memory_.end(), memory_.begin());
    BlankRow(kTextRows - 1, 0, kTextColumns - 1, attribute);
}

void TextScreen::SetCursor(int row, int column) {
    cursor_row_ = std::clamp(row, 0, kTextRows - 1);
    cursor_column_ = std::clamp(column, 0, kTextColumns - 1);
}

}  // namespace pc
