#pragma once
// The VGA's 80 x 25 colour text screen (mode 03h): at segment B800h, two bytes a cell, the
// character (code page 437) and its attribute (bits 0-3 foreground, 4-6 background, 7 blink),
// row by row; and the cursor the BIOS keeps.

#include <array>
#include <cstdint>

namespace pc {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextCells = kTextColumns * kTextRows;
constexpr std::uint8_t kNormalAttribute = 0x07;  // light grey on black
constexpr std::uint8_t kAttributeBlink = 0x80;
constexpr std::uint8_t kAttributeBright = 0x08;

struct TextCell {
    std::uint8_t character;
    std::uint8_t attribute;
    bool operator==(const TextCell&) const = default;
};

class TextScreen {
public:
    using Memory = std::array<std::uint8_t, 2 * kTextCells>;

    TextScreen() { Clear(); }

    // As the BIOS leaves it after a mode set: blanks in the normal attribute, cursor home.
    void Clear();

    TextCell Cell(int row, int column) const {
        const int at = 2 * (row * kTextColumns + column);
        return {memory_[at], memory_[at + 1]};
    }
    void SetCell(int row, int column, TextCell cell) {
        const int at = 2 * (row * kTextColumns + column);
        memory_[at] = cell.character;
        memory_[at + 1] = cell.attribute;
    }
    // Fills columns [first, last] of `row` with blanks of `attribute`.
    void BlankRow(int row, int first, int last, std::uint8_t attribute);
    // Moves every row up by one; the new bottom row is blank in `attribute`.
    void ScrollUp(std::uint8_t attribute);

    int CursorRow() const { return cursor_row_; }
    int CursorColumn() const { return cursor_column_; }
    void SetCursor(int row, int column);

    const Memory& Bytes() const { return memory_; }
    bool operator==(const TextScreen&) const = default;

private:
    Memory memory_{};
    int cursor_row_ = 0;
    int cursor_column_ = 0;
};

}  // namespace pc
