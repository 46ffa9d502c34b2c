/*
 * Tests DrawFloor on a graphics screen that already holds the title picture. An index v codes
 * slice (v-1)/16+1 and phase (v-1)%16+1, so 113 is slice 8, phase 1. The fixture draws once, and
 * the checks cover sample pixels, a checksum of the whole floor, the left-right mirror and the
 * ceiling's point mirror of the floor. DrawFloorSpan clipping and the band heights are tested on
 * their own screens.
 */
#include "effects/floor_renderer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <numeric>

#include "pc/services.h"
#include "screen/layout.h"
#include "screen/title.h"
#include "screen/video.h"
#include "test_machine.h"

namespace {

class FloorRenderer : public ::testing::Test {
protected:
    FloorRenderer() {
        SetVideoMode(kGraphicsMode);
        std::copy(TitlePicture.begin(), TitlePicture.end(), pc::VideoRam().begin());
        DrawFloor();
    }
    // Video memory holds rows one after another, kScreenWidth bytes each.
    int At(int x, int y) { return pc::VideoRam()[y * kScreenWidth + x]; }
    TestMachine tm;
};

}  // namespace

TEST_F(FloorRenderer, SamplePixelsHoldTheirSliceAndPhase) {
    const int cases[][3] = {{160, 198, 1},   {159, 198, 16}, {319, 198, 13}, {0, 198, 4},
                            {160, 184, 113}, {160, 183, 9},  {160, 139, 65}, {159, 139, 80},
                            {319, 139, 71},  {0, 139, 74},   {200, 190, 73}, {300, 150, 99}};
    for (const auto& c : cases) EXPECT_EQ(At(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST_F(FloorRenderer, TheFloorRowsAreExactlyTheKnownImage) {
    const std::uint8_t* floor = pc::VideoRam().data() + kFloorTopRow * kScreenWidth;
    const std::size_t size = kFloorRows * kScreenWidth;
    // A fixed CRC-32 and byte sum pin the whole floor image.
    EXPECT_EQ(crc32(0, floor, size), 0xC92E2F52u);
    EXPECT_EQ(std::accumulate(floor, floor + size, 0L), 1'079'680);
    EXPECT_TRUE(
        std::all_of(floor, floor + size, [](std::uint8_t v) { return v >= 1 && v <= 128; }));
    for (int x = 0; x < kScreenWidth; ++x) EXPECT_EQ(At(x, 199), 0);
}

TEST_F(FloorRenderer, TheLeftHalfMirrorsTheRightWithinEachSlice) {
    for (int y = kFloorTopRow; y <= kFloorBottomRow; ++y) {
        for (int x = 0; x < 160; ++x) {
            // Taken from 0, /16 gives slice-1 and %16 gives phase-1. Mirrored pixels share a slice
            // and their phases sum to 17, for example phase 1 at x=160 against phase 16 at x=159.
            const int left = At(x, y) - 1;
            const int right = At(319 - x, y) - 1;
            EXPECT_EQ(left / 16, right / 16);
            EXPECT_EQ(left % 16 + 1 + right % 16 + 1, 17);
        }
    }
}

TEST_F(FloorRenderer, TheCeilingFillsEveryEmptyPixelOfRowsOneToSixty) {
    const int cases[][3] = {{0, 1, 13}, {159, 1, 1}, {160, 1, 16}, {319, 1, 4}};
    for (const auto& c : cases) EXPECT_EQ(At(c[0], c[1]), c[2]);
    for (int y = kCeilingFirstRow; y <= kCeilingLastRow; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int picture = TitlePicture[y * kScreenWidth + x];
            ASSERT_NE(At(x, y), 0);
            if (picture != 0)
                EXPECT_EQ(At(x, y), picture);  // artwork stays in front
            else
                EXPECT_EQ(At(x, y), At(319 - x, 199 - y));
        }
    }
    // Row 0 stays exactly the picture.
    for (int x = 0; x < kScreenWidth; ++x) EXPECT_EQ(At(x, 0), TitlePicture[x]);
}

TEST(FloorSpan, TilesStopAtColumn320) {
    TestMachine tm;
    SetVideoMode(kGraphicsMode);
    DrawFloor();  // builds the index tables
    // Floor row 30: the third tile ends exactly at column 320; no fourth tile starts.
    std::int16_t cursor = 267;
    DrawFloorSpan(cursor, 30, 54, 4, 8, true);
    EXPECT_EQ(cursor, 321);
    // Floor row 1: the second tile is cut after 72 of its 89 pixels.
    cursor = 249;
    DrawFloorSpan(cursor, 1, 89, 1, 15, true);
    // In both spans the cursor stops at 321, one past column 320: 249 + 72 = 321.
    EXPECT_EQ(cursor - 249, 72);
    // The expected value is (75 - 1) / (160 - 250).
    EXPECT_DOUBLE_EQ(FloorSlope(160, 75, 250, 1), 74.0 / -90.0);
}

TEST(FloorBands, HeightsShrinkByAQuarterRoundingHalvesAway) {
    TestMachine tm;
    SetVideoMode(kGraphicsMode);
    DrawFloor();
    // Band starts show in the slice of column 160: slice 1 of table A or B (index 1 or 9).
    std::vector<int> band_starts;
    // Row 199-i is floor row i. A 1 or 9 starts a band unless the row below, 200-i, holds the same
    // value.
    for (int i = 1; i <= 60; ++i) {
        const int v = tm.machine.vga().Memory()[(199 - i) * 320 + 160];
        if (v == 1 || v == 9) {
            if (band_starts.empty() || band_starts.back() != i - 1 ||
                v != tm.machine.vga().Memory()[(200 - i) * 320 + 160]) {
                band_starts.push_back(i);
            }
        }
    }
    // Heights 15, 11, 8, 6, 5, 4, 3, 2, 2, 2: each is three quarters of the one before, rounded,
    // so 11*0.75 = 8.25 gives 8 and 6*0.75 = 4.5 gives 5.
    EXPECT_EQ(band_starts, (std::vector<int>{1, 16, 27, 35, 41, 46, 50, 53, 55, 57, 59}));
}
