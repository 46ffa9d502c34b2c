// Whole-program runs of the built binary in headless mode.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "effects/floor_grid.h"
#include "effects/scroll_text.h"
#include "effects/stars.h"
#include "pc/random.h"
#include "pc/services.h"
#include "png_reader.h"
#include "run_velox.h"
#include "screen/layout.h"
#include "screen/video.h"
#include "test_machine.h"

namespace {

std::array<std::uint8_t, 3> Expand(const std::uint8_t* rgb6, int c) {
    auto x = [](int v) { return std::uint8_t((v << 2) | (v >> 4)); };
    return {x(rgb6[3 * c]), x(rgb6[3 * c + 1]), x(rgb6[3 * c + 2])};
}

// The floor frames the program builds, for comparing captured palettes against.
struct ReferenceGrid {
    ReferenceGrid() { BuildFloorFrames(); }
    TestMachine tm;
};

IndexedPng Frame(const ScratchDir& dir, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "cap/frame-%06d.png", n);
    return ReadIndexedPng((dir.path() / name).string());
}

bool InBand(int y) {
    return y >= kScrollerFirstRow && y < kScrollerFirstRow + kScrollerRows;
}

// Glyph row r of the bitmap column the scroller brings in at pass n, read straight off the
// ROM font and the stored text (positions after it hold code 0).
std::uint8_t EnteringPixel(int n, int r) {
    const int c = 2 * ((n - 1) % 1192) + 1;
    const int position = c / 8 + 1;
    const int code = position <= kStoredScrollTextLength ? storedScrollText[position - 1] : 0;
    const bool set = (pc::BiosFont()[code * 8 + r] << (c % 8)) & 0x80;
    return set ? static_cast<std::uint8_t>(240 + r) : 0;
}

}  // namespace

TEST(HeadlessRun, CapturesEveryPassAndEveryFadeStepThenExitsCleanly) {
    ScratchDir dir;
    const VeloxRun run = RunVelox(dir.path(), "--headless --quit-after 100 --capture cap");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (int n = 0; n <= 100; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "cap/frame-%06d.png", n);
        EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cap/frame-000101.png"));
    for (int n = 1; n <= 64; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "cap/fade-%02d.png", n);
        EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
    }
    const IndexedPng first = ReadIndexedPng((dir.path() / "cap/frame-000000.png").string());
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.height, 200);
    EXPECT_EQ(first.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(first.palette.size(), 256u);
    EXPECT_EQ(first.phys_x * 5, first.phys_y * 6);  // 5:6 pixels
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(first.pixels[x], 0);
        EXPECT_EQ(first.pixels[199 * 320 + x], 0);
    }
    const IndexedPng last = ReadIndexedPng((dir.path() / "cap/fade-64.png").string());
    ASSERT_TRUE(last.ok);
    for (const auto& rgb : last.palette) EXPECT_EQ(rgb, (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(HeadlessRun, TheFloorStandsForSevenFramesThenWalksNorthEast) {
    ScratchDir dir;
    const VeloxRun run = RunVelox(dir.path(), "--headless --quit-after 9 --capture cap");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ReferenceGrid grid;
    const FloorFrame* north_east = gridOrigin->north->east;
    for (int n = 1; n <= 8; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "cap/frame-%06d.png", n);
        const IndexedPng frame = ReadIndexedPng((dir.path() / name).string());
        ASSERT_TRUE(frame.ok) << name;
        const FloorFrame* expected = n <= 7 ? gridOrigin : north_east;
        for (int e = 1; e <= 128; ++e) {
            EXPECT_EQ(frame.palette[e], Expand(expected->colours.data(), e - 1))
                << name << " entry " << e;
        }
    }
}

TEST(HeadlessRun, UnknownOptionsAreRefusedWithUsageExitCode) {
    ScratchDir dir;
    const VeloxRun run = RunVelox(dir.path(), "--frobnicate");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--frobnicate"), std::string::npos);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    const VeloxRun help = RunVelox(dir.path(), "--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    const VeloxRun short_help = RunVelox(dir.path(), "-h");
    EXPECT_EQ(short_help.exit_code, 0);
    EXPECT_EQ(short_help.out, help.out);
    EXPECT_EQ(short_help.err, "");
    const VeloxRun stray = RunVelox(dir.path(), "--help extra");
    EXPECT_EQ(stray.exit_code, 2);
    EXPECT_EQ(stray.out, "");
    EXPECT_NE(stray.err.find("unexpected argument 'extra'"), std::string::npos) << stray.err;
}

TEST(HeadlessRun, WithoutADisplayItSaysSoAndLeavesNothingBehind) {
    ScratchDir dir;
    const VeloxRun run =
        RunVelox(dir.path(), "", "y", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=");
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("--headless"), std::string::npos);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_EQ(run.out, "");  // not even the prompt
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A display that cannot be reached is named in the message, so that a user sees which one was
// tried; what the environment holds reaches the terminal with its control characters made
// harmless.
struct NoDisplayCase {
    const char* name;
    const char* env;
    const char* says;
    friend void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }
};

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, TheMessageNamesTheDisplayTried) {
    ScratchDir dir;
    const VeloxRun run = RunVelox(dir.path(), "", "y", GetParam().env);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("no display to open a window on ("), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    HeadlessRun, NoDisplay,
    testing::Values(
        NoDisplayCase{"NoneSet", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=",
                      "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        NoDisplayCase{"XDisplayWithNoServer",
                      "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:7391",
                      "at DISPLAY=:7391)"},
        NoDisplayCase{"BothWithNoServer",
                      "env -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=\"$PWD\" DISPLAY=:7391 "
                      "WAYLAND_DISPLAY=velox-test-none",
                      "DISPLAY=:7391 and WAYLAND_DISPLAY=velox-test-none)"},
        NoDisplayCase{
            "ControlCharactersInTheName",
            "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=\"$(printf ':7391\\033[2J')\"",
            "at DISPLAY=:7391?[2J)"}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

// Frame 0 is the screen as the loop finds it (stars placed, nothing painted); frame n the
// screen after pass n. Between two frames only the band and the stars change the pixels.
//
// Star count: after every pass exactly twelve pixels hold index 160, as many in each star row
// as stars share it, and none in the band. Each move erases the star's previous pixel before
// it paints the next; a run past the end of a row is erased again in the same call; the star
// rows 72, 80, 83, 89, 91, 93, 97, 100, 113 and 124 are never neighbours, so no star's wrap
// (which clears the last pixel of the row above) or run-off (into the row below) touches
// another star; stars sharing a row never land on each other's pixel, which is not black; and
// no star lives in the band, where the scroller would carry a pixel off to the left and leave
// it behind (a run-off from row 124 lands in row 125, which is black, and is erased).
TEST(HeadlessRun, ScrollerAndStarsKeepTheirRulesForTwoThousandFrames) {
    constexpr int kPasses = 2000;
    ScratchDir dir;
    const VeloxRun run = RunVelox(
        dir.path(), "--headless --quit-after " + std::to_string(kPasses) + " --capture cap");
    ASSERT_EQ(run.exit_code, 0) << run.err;

    IndexedPng previous = Frame(dir, 0);
    ASSERT_TRUE(previous.ok);
    auto at = [](const IndexedPng& frame, int x, int y) {
        return frame.pixels[y * kScreenWidth + x];
    };

    // Where the stars stand before their first move: the program's own placement on frame 0.
    StarTable placed{};
    {
        TestMachine tm;
        SetVideoMode(kGraphicsMode);
        std::copy(previous.pixels.begin(), previous.pixels.end(), pc::VideoRam().begin());
        randomState = 0;
        PlaceStars(placed);
    }
    std::map<int, int> starsInRow;
    for (int s = 1; s <= kStarCount; ++s) ++starsInRow[placed[s].y];
    const std::map<int, int> expectedRows = {{72, 1}, {80, 1}, {83, 1},  {89, 2},  {91, 1},
                                             {93, 1}, {97, 1}, {100, 1}, {113, 1}, {124, 2}};
    EXPECT_EQ(starsInRow, expectedRows);
    for (int y = 0; y < kScreenHeight; ++y) {
        if (InBand(y)) continue;
        for (int x = 0; x < kScreenWidth; ++x) {
            ASSERT_NE(at(previous, x, y), kStarIndex) << x << "," << y;
        }
    }

    std::map<int, int> wraps;  // star row -> passes in which its leftmost star moved left
    for (int n = 1; n <= kPasses; ++n) {
        const IndexedPng frame = Frame(dir, n);
        ASSERT_TRUE(frame.ok) << "frame " << n;
        std::map<int, std::set<int>> starColumns, previousColumns;
        for (int y = 0; y < kScreenHeight; ++y) {
            if (InBand(y)) {
                // The band: the previous band one pixel to the left, one new column at 319.
                for (int x = 0; x < kScreenWidth - 1; ++x) {
                    ASSERT_EQ(at(frame, x, y), at(previous, x + 1, y))
                        << "frame " << n << " " << x << "," << y;
                }
                ASSERT_EQ(at(frame, 319, y), EnteringPixel(n, y - kScrollerFirstRow))
                    << "frame " << n << " row " << y;
                continue;
            }
            for (int x = 0; x < kScreenWidth; ++x) {
                const std::uint8_t now = at(frame, x, y), before = at(previous, x, y);
                if (now == kStarIndex) starColumns[y].insert(x);
                if (before == kStarIndex) previousColumns[y].insert(x);
                if (now == before) continue;
                const bool starRow = starsInRow.count(y) != 0;
                if (now == kStarIndex) {
                    // A star hops onto black pixels of its own row only.
                    ASSERT_TRUE(starRow && before == 0)
                        << "frame " << n << " " << x << "," << y << " was " << int(before);
                } else {
                    ASSERT_EQ(now, 0) << "frame " << n << " " << x << "," << y;
                    if (before == kStarIndex) continue;  // a star moved on
                    // Artwork a star erases: column 0 of its row, the last pixel of the row
                    // above when it wraps, and, in its first move, the pixel left of where it
                    // was placed.
                    bool allowed =
                        (starRow && x == 0) || (x == 319 && starsInRow.count(y + 1) != 0);
                    for (int s = 1; s <= kStarCount && n == 1; ++s) {
                        allowed = allowed || (y == placed[s].y && x == placed[s].x - 1);
                    }
                    ASSERT_TRUE(allowed)
                        << "frame " << n << ": " << x << "," << y << " was " << int(before);
                }
            }
        }
        int count = 0;
        for (const auto& [y, columns] : starColumns) {
            count += static_cast<int>(columns.size());
            ASSERT_EQ(static_cast<int>(columns.size()), starsInRow[y])
                << "frame " << n << " row " << y;
            ASSERT_NE(columns, previousColumns[y])
                << "frame " << n << ": the stars of row " << y << " stood still";
            if (n == 1) continue;  // frame 0 shows no stars yet
            const int from = *previousColumns[y].begin(), to = *columns.begin();
            if (to < from) ++wraps[y];
            if (starsInRow[y] == 1 && to > from) {
                // At least one hop: to the first black pixel two or more columns on, or further
                // when a restart moves the star again in the same pass.
                int next = from + 2;
                while (next < kScreenWidth && at(previous, next, y) != 0) ++next;
                ASSERT_GE(to, next) << "frame " << n << " row " << y;
            }
        }
        ASSERT_EQ(count, kStarCount) << "frame " << n;
        previous = frame;
    }
    // Every star row has seen its stars go round, so wraps (and the runs past the end of the
    // row that precede most of them) were part of the run.
    for (const auto& [y, count] : starsInRow) EXPECT_GE(wraps[y], 2) << "row " << y;
}
