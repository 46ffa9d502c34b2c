/*
 * Checks the title screen's picture and palette from four sides. The build tool must reproduce the
 * stored asset files byte for byte, and the executable must embed those same bytes. The picture's
 * pixel values must keep the layout rules the effects depend on, and the palette must hold fixed
 * entries. The first frame captured from a headless run must show the picture and palette as
 * stored. Pixels are read row-major through Pixel, so every rule below is phrased in (x, y) screen
 * coordinates.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "png_reader.h"
#include "run_velox.h"
#include "screen/title.h"

namespace {

// Row-major offset with no bounds check, so callers keep x below kScreenWidth; for example (5, 2)
// reads offset 2 * kScreenWidth + 5.
int Pixel(int x, int y) {
    return TitlePicture[y * kScreenWidth + x];
}

// The five indices allowed as glints; the picture test also requires each of them to appear at
// least once.
bool IsGlint(int v) {
    return v == 96 || v == 97 || v == 98 || v == 100 || v == 106;
}

}  // namespace

TEST(TitlePicture, TheToolMakesExactlyTheStoredAssets) {
    ScratchDir dir;
    const std::string command =
        std::string("'" MAKE_TITLE_PICTURE "' '") + dir.path().string() + "'";
    // A nonzero exit stops the test before it reads files the tool may not have written.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string picture = ReadFile(dir.path() / "title_picture.bin");
    const std::string palette = ReadFile(dir.path() / "title_palette.bin");
    EXPECT_EQ(picture, ReadFile(std::string(VELOX_ASSETS_DIR) + "/title_picture.bin"));
    EXPECT_EQ(palette, ReadFile(std::string(VELOX_ASSETS_DIR) + "/title_palette.bin"));
    // And the executable carries the same bytes.
    EXPECT_EQ(picture, std::string(TitlePicture.begin(), TitlePicture.end()));
    EXPECT_EQ(palette, std::string(TitlePalette.begin(), TitlePalette.end()));
}

TEST(TitlePicture, HasTheShapeTheEffectsAreLaidOutFor) {
    struct Rule {
        const char* what;
        std::function<bool()> holds;
    };
    // Bounds are inclusive on both axes, the predicate gets the value and its coordinates, and the
    // scan stops at the first pixel that fails.
    auto all = [](int x0, int x1, int y0, int y1, auto pred) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (!pred(Pixel(x, y), x, y)) return false;
        return true;
    };
    // Each rule is a lambda with a description, so the loop below reports every broken rule by
    // name instead of stopping at the first.
    const Rule rules[] = {
        {"rows 0..9 are empty",
         [&] { return all(0, 319, 0, 9, [](int v, int, int) { return v == 0; }); }},
        {"rows 125..154 are empty",
         [&] { return all(0, 319, 125, 154, [](int v, int, int) { return v == 0; }); }},
        {"columns 0 and 1 are empty",
         [&] { return all(0, 1, 0, 154, [](int v, int, int) { return v == 0; }); }},
        {"the artwork reaches column 319 in rows 56..74",
         [&] { return all(319, 319, 56, 74, [](int v, int, int) { return v != 0; }); }},
        {"only the background, the blue ramp and the glints are used",
         [&] {
             return all(0, 319, 0, 154, [](int v, int, int) {
                 // 0 is the background, 144..159 is the sixteen-entry ramp checked in the palette
                 // test, and the glints are the only other values allowed.
                 return v == 0 || (v >= 144 && v <= 159) || IsGlint(v);
             });
         }},
        {"glints lie in rows 19..124",
         [&] {
             return all(0, 319, 0, 154,
                        [](int v, int, int y) { return !IsGlint(v) || (y >= 19 && y <= 124); });
         }},
    };
    for (const Rule& rule : rules) EXPECT_TRUE(rule.holds()) << rule.what;

    std::set<int> glints;
    // The rules above only permit glint values; this set proves that all five are actually used.
    for (std::uint8_t v : TitlePicture) {
        if (IsGlint(v)) glints.insert(v);
    }
    EXPECT_EQ(glints, (std::set<int>{96, 97, 98, 100, 106}));
}

TEST(TitlePicture, EveryStarRowLeavesRoomToTravel) {
    // A star needs the row's first empty pixel at column 1 or later and another empty pixel
    // two or more columns further right, or its move could never end.
    for (int y = 70; y <= 124; ++y) {
        int first = -1;
        int empties = 0;
        bool room = false;
        // Column 0 is skipped. For a row whose only empty pixels are at columns 5 and 6, first
        // becomes 5, and 6 < 5 + 2 leaves room false.
        for (int x = 1; x < kScreenWidth; ++x) {
            if (Pixel(x, y) != 0) continue;
            ++empties;
            if (first < 0)
                first = x;
            else if (x >= first + 2)
                room = true;
        }
        EXPECT_TRUE(room) << "row " << y;
        EXPECT_GE(empties, 100) << "row " << y;
    }
}

TEST(TitlePalette, HoldsTheColoursTheEffectsRelyOn) {
    const std::pair<int, std::array<int, 3>> entries[] = {
        {0, {0, 0, 0}},      {144, {0, 0, 63}},   {159, {0, 0, 16}},   {160, {60, 54, 63}},
        {240, {10, 49, 12}}, {241, {10, 49, 23}}, {242, {10, 49, 34}}, {243, {10, 49, 45}},
        {244, {10, 42, 49}}, {245, {10, 31, 49}}, {246, {10, 20, 49}}, {247, {11, 10, 49}},
    };
    for (const auto& [index, rgb] : entries) {
        EXPECT_EQ((std::array<int, 3>{TitlePalette[3 * index], TitlePalette[3 * index + 1],
                                      TitlePalette[3 * index + 2]}),
                  rgb)
            << "entry " << index;
    }
    // The blue component must fall strictly at every step from 63 at index 144 down to 16 at index
    // 159.
    for (int i = 145; i <= 159; ++i)
        EXPECT_LT(TitlePalette[3 * i + 2], TitlePalette[3 * (i - 1) + 2]);
    // Every component must fit in six bits.
    for (std::uint8_t c : TitlePalette) EXPECT_LE(c, 63);
}

TEST(TitleScreen, TheFirstCapturedFrameShowsThePictureInItsPalette) {
    ScratchDir dir;
    const VeloxRun run = RunVelox(dir.path(), "--headless --quit-after 1 --capture cap");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const IndexedPng frame = ReadIndexedPng((dir.path() / "cap/frame-000000.png").string());
    ASSERT_TRUE(frame.ok);
    // Rows 61..124 hold nothing but the picture until the stars start moving.
    for (int i = 61 * kScreenWidth; i < 125 * kScreenWidth; ++i) {
        ASSERT_EQ(frame.pixels[i], TitlePicture[i]) << "offset " << i;
    }
    for (int entry = 129; entry < 256; ++entry) {
        for (int c = 0; c < 3; ++c) {
            const int v = TitlePalette[3 * entry + c];
            // Widens a six-bit value to eight bits by repeating its top bits: 63 gives 252 | 3 =
            // 255, 16 gives 64 | 1 = 65, and 0 stays 0.
            EXPECT_EQ(frame.palette[entry][c], (v << 2) | (v >> 4)) << "entry " << entry;
        }
    }
    // The first and last rows, 0 and 199, must both be background.
    for (int x = 0; x < kScreenWidth; ++x) {
        EXPECT_EQ(frame.pixels[x], 0);
        EXPECT_EQ(frame.pixels[199 * kScreenWidth + x], 0);
    }
}
