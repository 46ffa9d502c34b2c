/*
 * Keeps the last shown indices, the palette and each row's set of palette entries used. Each
 * Update flags a row if its indices differ or if it uses an entry whose colour changed.
 */
#include "host/changed_rows.h"

#include <algorithm>
#include <cstring>

namespace host {

ChangedRows::EntrySet ChangedRows::EntriesUsed(const std::uint8_t* row) {
    EntrySet used{};
    for (int x = 0; x < pc::kScreenWidth; ++x) {
        // Index 200 sets bit 8 of word 3, since 200 >> 6 is 3 and 200 & 63 is 8.
        used[row[x] >> 6] |= std::uint64_t{1} << (row[x] & 63);
    }
    return used;
}

const std::vector<bool>& ChangedRows::Update(const std::uint8_t* indices,
                                             const std::uint32_t* colours) {
    EntrySet recoloured{};
    for (int i = 0; i < pc::Dac::kEntries; ++i) {
        if (colours[i] != colours_[std::size_t(i)]) recoloured[std::size_t(i >> 6)] |= std::uint64_t{1} << (i & 63);
    }
    any_ = false;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        const std::size_t offset = std::size_t(y) * pc::kScreenWidth;
        const std::uint8_t* row = indices + offset;
        // With nothing recorded, every row counts as changed and gets its indices and entry set
        // stored.
        bool changed = !known_;
        if (known_ && std::memcmp(row, indices_.data() + offset, pc::kScreenWidth) != 0) {
            changed = true;
        }
        if (changed) {
            // Only rows whose indices moved need their set of entries counted again.
            std::memcpy(indices_.data() + offset, row, pc::kScreenWidth);
            used_[std::size_t(y)] = EntriesUsed(row);
        } else {
            // A row with unchanged indices still counts as changed if any entry it uses got a new
            // colour.
            const EntrySet& used = used_[std::size_t(y)];
            for (std::size_t word = 0; word < used.size(); ++word) {
                changed = changed || (used[word] & recoloured[word]) != 0;
            }
        }
        changed_[std::size_t(y)] = changed;
        any_ = any_ || changed;
    }
    std::copy_n(colours, pc::Dac::kEntries, colours_.begin());
    known_ = true;
    return changed_;
}

}  // namespace host
