// The text scroller: the bitmap rendered from the ROM font, and the band step.

#include "effects/scroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "pc/services.h"
#include "screen/layout.h"
#include "screen/video.h"
#include "test_machine.h"

namespace {

using Column = std::array<std::uint8_t, kGlyphRows>;

Column BitmapColumn(int c) {
    Column column;
    std::copy_n(ScrollBitmap.begin() + c * kGlyphRows, kGlyphRows, column.begin());
    return column;
}

// scrollText as the driver leaves it: the stored text in 1..255, code 0 after it.
void FillScrollTextAsTheDriverDoes() {
    scrollText.fill(0);
    std::copy(storedScrollText.begin(), storedScrollText.end(), scrollText.begin() + 1);
}

TEST(ScrollBitmap, HoldsEachGlyphColumnByColumnInItsRowColours) {
    scrollText.fill(0);
    scrollText[1] = 'L';
    scrollText[2] = '_';
    scrollText[299] = 'L';
    BuildScrollBitmap();
    // Read off the font source: 'L' is a stem in cells 1 and 2 with a foot in row 6, '_' a
    // full bottom row.
    struct Case {
        int column;
        Column bytes;
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},                // 'L', glyph column 0
        {1, {240, 241, 242, 243, 244, 245, 246, 0}},  // the stem
        {2, {240, 241, 242, 243, 244, 245, 246, 0}},
        {3, {0, 0, 0, 0, 0, 0, 246, 0}},                        // the foot only
        {7, {0, 0, 0, 0, 0, 0, 0, 0}},                          // the gap column
        {8, {0, 0, 0, 0, 0, 0, 0, 247}},                        // '_', glyph column 0
        {15, {0, 0, 0, 0, 0, 0, 0, 247}},                       // '_', glyph column 7
        {16, {0, 0, 0, 0, 0, 0, 0, 0}},                         // position 3: code 0
        {298 * 8 + 1, {240, 241, 242, 243, 244, 245, 246, 0}},  // position 299 is built too
    };
    for (const Case& c : cases) EXPECT_EQ(BitmapColumn(c.column), c.bytes) << "column " << c.column;
}

TEST(ScrollBitmap, EveryByteIsTheFontBitOfItsPositionColumnAndRow) {
    FillScrollTextAsTheDriverDoes();
    BuildScrollBitmap();
    const auto& font = pc::BiosFont();
    for (int c = 0; c < kScrollBitmapColumns; ++c) {
        const int code = scrollText[c / kGlyphColumns + 1];
        const int shift = kGlyphColumns - 1 - c % kGlyphColumns;
        for (int r = 0; r < kGlyphRows; ++r) {
            const bool set = (font[code * 8 + r] >> shift) & 1;
            ASSERT_EQ(ScrollBitmap[c * kGlyphRows + r], set ? 240 + r : 0)
                << "column " << c << " row " << r;
        }
    }
    // Positions 256..299 hold code 0, whose glyph is blank.
    EXPECT_TRUE(std::all_of(ScrollBitmap.begin() + 255 * 64, ScrollBitmap.end(),
                            [](int v) { return v == 0; }));
}

// A screen patterned all round the band and a bitmap whose every column says which it is, so
// each step shows exactly what it brought in and what it touched.
class ScrollStepping : public ::testing::Test {
protected:
    static std::uint8_t Mark(int i) { return static_cast<std::uint8_t>(i % 251 + 1); }

    ScrollStepping() {
        SetVideoMode(kGraphicsMode);
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) pc::VideoRam()[i] = Mark(i);
        for (int i = 0; i < kScrollerRows * kScreenWidth; ++i) Band()[i] = 0;
        for (int c = 0; c < kScrollBitmapColumns; ++c) {
            for (int r = 0; r < kGlyphRows; ++r) {
                ScrollBitmap[c * kGlyphRows + r] =
                    static_cast<std::uint8_t>(r < 4 ? c >> (4 * r) : r);
            }
        }
        scrollColumn = 0;
    }
    std::uint8_t* Band() { return pc::VideoRam().data() + kScrollerFirstRow * kScreenWidth; }
    // The bitmap column now shown at screen column x of the band.
    int ColumnAt(int x) {
        int c = 0;
        for (int r = 0; r < 4; ++r) c |= (Band()[r * kScreenWidth + x] & 0xF) << (4 * r);
        return c;
    }
    TestMachine tm;
};

TEST_F(ScrollStepping, BringsInEverySecondColumnAndWrapsAfterColumn2383) {
    struct Case {
        int frame;  // counting from 0
        int column;
    };
    const std::vector<Case> cases = {
        {0, 1},
        {1, 3},
        {2, 5},
        {3, 7},
        {4, 9},  // the fifth frame: column 1 of
                 // the second character
        {1190, 2381},
        {1191, 2383},
        {1192, 1},
        {1193, 3},
        {2383, 2383},
        {2384, 1},
    };
    std::size_t next = 0;
    for (int frame = 0; next < cases.size(); ++frame) {
        ScrollStep();
        EXPECT_EQ(scrollColumn % 2, 0);
        EXPECT_LE(scrollColumn, 2382);
        if (frame != cases[next].frame) continue;
        EXPECT_EQ(ColumnAt(319), cases[next].column) << "frame " << frame;
        if (frame == 1191) {
            EXPECT_EQ(scrollColumn, 0);
        }
        if (frame == 1192) {
            EXPECT_EQ(scrollColumn, 2);
        }
        ++next;
    }
}

TEST_F(ScrollStepping, MovesTheBandLeftByOneAndTouchesNothingElse) {
    for (int i = 0; i < kScrollerRows * kScreenWidth; ++i)
        Band()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (int frame = 0; frame < 1200; ++frame) {
        const std::vector<std::uint8_t> before(Band(), Band() + kScrollerRows * kScreenWidth);
        ScrollStep();
        for (int r = 0; r < kScrollerRows; ++r) {
            const std::uint8_t* row = Band() + r * kScreenWidth;
            ASSERT_TRUE(std::equal(row, row + 319, before.begin() + r * kScreenWidth + 1))
                << "frame " << frame;
        }
    }
    // Rows 125 and 134, and everything else outside the band, keep their pattern.
    const auto& screen = pc::VideoRam();
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
        const int row = i / kScreenWidth;
        if (row >= kScrollerFirstRow && row < kScrollerFirstRow + kScrollerRows) continue;
        ASSERT_EQ(screen[i], Mark(i)) << "row " << row << " column " << i % kScreenWidth;
    }
}

TEST(ScrollerText, PositionsAfterTheStoredTextScrollAsBlanksAndPosition299NeverShows) {
    TestMachine tm;
    SetVideoMode(kGraphicsMode);
    FillScrollTextAsTheDriverDoes();
    BuildScrollBitmap();
    scrollColumn = 0;
    const std::uint8_t* band = pc::VideoRam().data() + kScrollerFirstRow * kScreenWidth;
    std::vector<int> shownPositions;
    int blankColumns = 0;
    for (int frame = 0; frame < 1192; ++frame) {
        const int c = scrollColumn + 1;  // the column this step brings in
        ScrollStep();
        shownPositions.push_back(c / kGlyphColumns + 1);
        bool blank = true;
        for (int r = 0; r < kScrollerRows; ++r) {
            const std::uint8_t pixel = band[r * kScreenWidth + 319];
            EXPECT_EQ(pixel, ScrollBitmap[c * kGlyphRows + r]);
            blank = blank && pixel == 0;
        }
        if (c / kGlyphColumns + 1 >= 256) {
            EXPECT_TRUE(blank) << "frame " << frame;
            ++blankColumns;
        }
    }
    EXPECT_EQ(blankColumns, 43 * 4);
    EXPECT_EQ(shownPositions.front(), 1);
    EXPECT_EQ(shownPositions.back(), 298);
    EXPECT_EQ(std::count(shownPositions.begin(), shownPositions.end(), 299), 0);
}

}  // namespace
