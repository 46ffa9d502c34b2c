#pragma once
// Which rows of the 320 x 200, 256-colour screen look different from the picture last shown.
// A row looks different when its palette indices change or when the palette changes the colour
// of an entry the row uses. Palette cycling so repaints exactly the rows that show the cycled
// colours, found by comparing 64,000 indices and 256 colours rather than 64,000 colours.

#include <array>
#include <cstdint>
#include <vector>

#include "pc/vga.h"

namespace host {

class ChangedRows {
public:
    // Compares the picture with the one recorded before and records it in its place. Returns
    // one flag a row; every row is flagged when nothing is recorded yet or after Forget().
    const std::vector<bool>& Update(const std::uint8_t* indices, const std::uint32_t* colours);
    // What is shown is no longer known (a new window surface, an exposure, a failed paint).
    void Forget() { known_ = false; }
    // Whether a picture is recorded: if not, the next Update flags every row.
    bool Known() const { return known_; }
    // Whether the last Update flagged any row.
    bool Any() const { return any_; }

private:
    // One bit for each of the 256 palette entries.
    using EntrySet = std::array<std::uint64_t, 4>;
    static EntrySet EntriesUsed(const std::uint8_t* row);

    bool known_ = false;
    bool any_ = false;
    std::vector<bool> changed_ = std::vector<bool>(pc::kScreenHeight, true);
    std::vector<std::uint8_t> indices_ = std::vector<std::uint8_t>(pc::kVideoMemorySize);
    std::array<std::uint32_t, pc::Dac::kEntries> colours_{};
    std::array<EntrySet, pc::kScreenHeight> used_{};
};

}  // namespace host
