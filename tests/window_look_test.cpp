// --monitor in a real window on an X server without a graphics processor (Xvfb): the CRT
// model is drawn by the CPU into the window's surface where the window has room for it,
// and everything else is the sharp picture, the default (auto) included.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "run_velox.h"
#include "velox_in_window.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;

// The share of `image`'s lit pixels (grey above 4 %) that differ by more than 4 % from the
// pixel above them. In the sharp picture only rows at the edges of the screen's rows differ;
// in the double-scan look every other row is dimmed, so most do.
double ShareDifferingFromTheRowAbove(const std::string& image) {
    const std::string grey = "convert '" + image + "' -colorspace gray ";
    const std::string differing =
        CaptureOutput(grey +
                      "\\( +clone -roll +0+1 \\) -compose difference -composite "
                      "-threshold 4% -format '%[fx:mean]' info:");
    const std::string lit = CaptureOutput(grey + "-threshold 4% -format '%[fx:mean]' info:");
    double differing_share = 0, lit_share = 0;
    if (std::sscanf(differing.c_str(), "%lf", &differing_share) != 1 ||
        std::sscanf(lit.c_str(), "%lf", &lit_share) != 1 || lit_share < 0.05) {
        ADD_FAILURE() << "no picture to measure: '" << differing << "' '" << lit << "'";
        return 0;
    }
    return differing_share / lit_share;
}

struct LookCase {
    const char* name;
    const char* args;
    bool scanlines;
    friend void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }
};

class WindowLook : public testing::TestWithParam<LookCase> {};

TEST_P(WindowLook, ShowsScanlinesOnlyWhereTheModelIsAskedForAndHasRoom) {
    const LookCase& c = GetParam();
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    if (std::system("command -v import >/dev/null") != 0) GTEST_SKIP() << "ImageMagick is missing";
    ScratchDir dir;
    VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy",
                        std::string(c.args) + " --console terminal");
    const std::string window = velox.WaitForWindow(60s);
    ASSERT_NE(window, "") << velox.NoWindowReport();
    std::this_thread::sleep_for(1500ms);  // the first frames arrive

    const std::string shot = (dir.path() / "shot.png").string();
    ASSERT_EQ(
        std::system(("import -display " + display.name() + " -window " + window + " '" + shot + "'")
                        .c_str()),
        0);
    const double share = ShareDifferingFromTheRowAbove(shot);
    if (c.scanlines) {
        EXPECT_GT(share, 0.6);  // 0.78 measured at 1,280 x 960
    } else {
        EXPECT_LT(share, 0.3);  // 0.09 measured at 4.8 times, 0.18 at 2.4
    }
    EXPECT_EQ(velox.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    RealWindow, WindowLook,
    testing::Values(LookCase{"CrtWithRoomForTheDoubleScanLook", "--scale 4 --monitor crt", true},
                    LookCase{"CrtFullscreen", "--fullscreen --monitor=crt", true},
                    LookCase{"CrtWithoutRoomIsSharp", "--scale 2 --monitor crt", false},
                    LookCase{"AutoWithoutAGraphicsProcessorIsSharp", "--scale 4", false},
                    LookCase{"Sharp", "--scale 4 --monitor sharp", false},
                    // Xvfb reports no refresh rate and the CPU draws: blend is latest.
                    LookCase{"CrtPresentBlend", "--scale 4 --monitor crt --present blend", true},
                    LookCase{"SharpPresentBlend", "--scale 4 --present=blend", false}),
    [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

}  // namespace
