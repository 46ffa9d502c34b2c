// Whole-program runs of the built binary in headless mode.

#include <gtest/gtest.h>

#include "png_reader.h"
#include "run_velox.h"

namespace {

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

TEST(HeadlessRun, UnknownOptionsAreRefusedWithUsageExitCode) {
    ScratchDir dir;
    const VeloxRun run = RunVelox(dir.path(), "--frobnicate");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--frobnicate"), std::string::npos);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    const VeloxRun help = RunVelox(dir.path(), "--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

TEST(HeadlessRun, WithoutADisplayItSaysSoAndLeavesNothingBehind) {
    ScratchDir dir;
    const VeloxRun run = RunVelox(dir.path(), "", "y", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=");
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("--headless"), std::string::npos);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_EQ(run.out, "");  // not even the prompt
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
