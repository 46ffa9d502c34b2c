/*
 * Checks host::ChangedRows against a 320x200 indexed picture built so that the palette entries
 * each row shows are known. The first Update, and the first Update after Forget, flag every row.
 * Each later Update flags a row exactly when that row's indices changed or a colour it shows
 * changed. Known and Any are checked alongside, as the state the object keeps between Updates.
 */
#include "host/changed_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Turns the per-row flags into the ascending list of flagged row numbers, so expectations can be
// written as short vectors.
std::vector<int> Flagged(const std::vector<bool>& changed) {
    std::vector<int> rows;
    for (std::size_t y = 0; y < changed.size(); ++y) {
        if (changed[y]) rows.push_back(int(y));
    }
    return rows;
}

// Row y shows entries y and 200 + (y % 50); rows 10..19 also show entry 255 at one pixel;
// no row shows entries 250 to 254.
struct Picture {
    Picture() {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Odd columns hold y (entries 0..199) and even columns hold 200 + y % 50 (entries
                // 200..249); for example, row 53 shows entries 53 and 203.
                indices[std::size_t(y * kWidth + x)] = std::uint8_t(x % 2 ? y : 200 + y % 50);
            }
            // Column 7 is odd, so this replaces one pixel of the row's own entry y with entry 255;
            // the row still shows entry y at its other odd columns.
            if (y >= 10 && y < 20) indices[std::size_t(y * kWidth + 7)] = 255;
        }
        // Every entry gets a distinct opaque colour whose low byte is its index, so any XOR below
        // really changes it.
        for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = 0xFF000000u | std::uint32_t(i);
    }
    std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(kWidth * kHeight);
    std::array<std::uint32_t, 256> colours{};
};

}  // namespace

TEST(ChangedRows, TheFirstPictureAndOneAfterForgettingRepaintEveryRow) {
    Picture picture;
    host::ChangedRows rows;
    EXPECT_FALSE(rows.Known());
    // With no remembered frame, every one of the 200 rows counts as changed.
    EXPECT_EQ(Flagged(rows.Update(picture.indices.data(), picture.colours.data())).size(), 200u);
    EXPECT_TRUE(rows.Known());
    // An identical second frame flags nothing, and Any then reports false.
    EXPECT_TRUE(Flagged(rows.Update(picture.indices.data(), picture.colours.data())).empty());
    EXPECT_FALSE(rows.Any());
    rows.Forget();
    EXPECT_EQ(Flagged(rows.Update(picture.indices.data(), picture.colours.data())).size(), 200u);
    EXPECT_TRUE(rows.Any());
}

TEST(ChangedRows, FlagsExactlyTheRowsWhoseIndicesOrUsedColoursChanged) {
    struct Case {
        const char* what;
        std::vector<int> recoloured;      // palette entries given a new colour
        std::vector<int> rows_rewritten;  // rows whose pixel 3 gets entry 254
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}},
        {"one entry of one row", {42}, {}, {42}},
        {"the last row's own entry", {199}, {}, {199}},
        {"an entry shared by every 50th row", {203}, {}, {3, 53, 103, 153}},
        {"an entry in a few rows at one pixel", {255}, {}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"indices only", {}, {5, 150}, {5, 150}},
        {"indices and colours", {0}, {199}, {0, 199}},
    };
    for (const Case& c : cases) {
        Picture picture;
        host::ChangedRows rows;
        // The baseline frame that the second Update is compared against.
        rows.Update(picture.indices.data(), picture.colours.data());
        // Flipping the red byte changes an entry's colour while every index stays as it was.
        for (int entry : c.recoloured) picture.colours[std::size_t(entry)] ^= 0x00FF0000u;
        // No row shows entry 254, so a rewritten row is flagged only for its indices. Case "203":
        // 200 + y % 50 == 203 holds for rows 3, 53, 103 and 153.
        for (int y : c.rows_rewritten) picture.indices[std::size_t(y * kWidth + 3)] = 254;
        EXPECT_EQ(Flagged(rows.Update(picture.indices.data(), picture.colours.data())), c.expected) << c.what;
        EXPECT_EQ(rows.Any(), !c.expected.empty()) << c.what;
    }
}

TEST(ChangedRows, ARowWhoseIndicesChangedFollowsItsNewColoursAfterwards) {
    Picture picture;
    host::ChangedRows rows;
    rows.Update(picture.indices.data(), picture.colours.data());
    // Row 30 now shows entry 254 alone, where it showed entries 30 and 230 before.
    std::fill_n(picture.indices.begin() + 30 * kWidth, kWidth, std::uint8_t{254});
    EXPECT_EQ(Flagged(rows.Update(picture.indices.data(), picture.colours.data())), std::vector<int>{30});
    picture.colours[254] ^= 0xFFu;
    // Row 30 now shows only entry 254, so recolouring 254 flags it: the rows an entry belongs to
    // follow the latest indices.
    EXPECT_EQ(Flagged(rows.Update(picture.indices.data(), picture.colours.data())), std::vector<int>{30});
    // And a colour only it showed before leaves every row alone now.
    picture.colours[30] ^= 0xFFu;
    // Entry 30 was shown only by row 30's old indices, so recolouring it flags no row.
    EXPECT_EQ(Flagged(rows.Update(picture.indices.data(), picture.colours.data())), std::vector<int>{});
}
