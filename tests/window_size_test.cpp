// The window's size and place on a 1280 x 1024 screen, with no window manager (a bare X server,
// as kiosks run) and with a small one: fullscreen shows the whole 4:3 picture, centred, and a
// scale too large for the screen is brought down to the largest that fits, and said so.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "run_velox.h"
#include "velox_in_window.h"
#include "window_manager.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1280;  // the test display's size (see x_display.h)
constexpr int kScreenHeight = 1024;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

std::string Show(const Rect& r) {
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

// The window's inside, in screen coordinates, as xwininfo reports it.
std::optional<Rect> WindowGeometry(const std::string& display, const std::string& window) {
    const std::string info =
        CaptureOutput("xwininfo -display " + display + " -id " + window + " 2>/dev/null");
    Rect r;
    int found = 0;
    for (const auto& [label, field] :
         {std::pair{"Absolute upper-left X:", &r.x}, std::pair{"Absolute upper-left Y:", &r.y},
          std::pair{"Width:", &r.w}, std::pair{"Height:", &r.h}}) {
        const auto at = info.find(label);
        if (at != std::string::npos &&
            std::sscanf(info.c_str() + at + std::strlen(label), "%d", field) == 1) {
            ++found;
        }
    }
    if (found != 4) return std::nullopt;
    return r;
}

// The smallest rectangle of an image that holds everything that is not black.
std::optional<Rect> LitArea(const std::string& image) {
    const std::string area =
        CaptureOutput("convert '" + image + "' -fuzz 3% -trim -format '%w %h %X %Y' info:");
    Rect r;
    if (std::sscanf(area.c_str(), "%d %d %d %d", &r.w, &r.h, &r.x, &r.y) != 4) return std::nullopt;
    return r;
}

struct SizeCase {
    const char* name;
    bool window_manager;
    const char* args;
    int width, height;  // the window's inside
    Rect picture;       // where the 4:3 picture lies in it
    const char* says;   // on standard error, "" for nothing
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class WindowSize : public testing::TestWithParam<SizeCase> {};

TEST_P(WindowSize, ShowsTheWholePictureOnTheScreen) {
    const SizeCase& expected = GetParam();
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    if (std::system("command -v xwininfo >/dev/null && command -v import >/dev/null") != 0) {
        GTEST_SKIP() << "xwininfo or ImageMagick is missing";
    }
    std::unique_ptr<WindowManager> manager;
    if (expected.window_manager) {
        manager = std::make_unique<WindowManager>(display.name());
        if (!manager->ok()) GTEST_SKIP() << "evilwm is not installed";
    }
    ScratchDir dir;
    // The window shows the graphics alone, so that the title screen is what it shows.
    VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy",
                        std::string(expected.args) + " --console terminal");
    const std::string window = velox.WaitForWindow(60s);
    ASSERT_NE(window, "") << velox.NoWindowReport();
    // Let the window manager have its say and the first frames arrive.
    std::this_thread::sleep_for(1500ms);

    const auto geometry = WindowGeometry(display.name(), window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->w, expected.width) << Show(*geometry);
    EXPECT_EQ(geometry->h, expected.height) << Show(*geometry);
    EXPECT_GE(geometry->x, 0) << Show(*geometry);
    EXPECT_GE(geometry->y, 0) << Show(*geometry);
    EXPECT_LE(geometry->x + geometry->w, kScreenWidth) << Show(*geometry);
    EXPECT_LE(geometry->y + geometry->h, kScreenHeight) << Show(*geometry);

    // What a person sees of the window: the picture across its whole width, and black above and
    // below it only where the 4:3 shape leaves room. The picture's first rows are dark, its last
    // black (below the scroller), so only its top edge is pinned, to within two of its rows.
    const std::string shot = (dir.path() / "shot.png").string();
    ASSERT_EQ(
        std::system(("import -display " + display.name() + " -window " + window + " '" + shot + "'")
                        .c_str()),
        0);
    const auto lit = LitArea(shot);
    ASSERT_TRUE(lit);
    const int row_height = expected.picture.h / 200;
    EXPECT_EQ(lit->x, expected.picture.x) << Show(*lit);
    EXPECT_EQ(lit->w, expected.picture.w) << Show(*lit);
    EXPECT_GE(lit->y, expected.picture.y) << Show(*lit);
    EXPECT_LE(lit->y, expected.picture.y + 2 * row_height) << Show(*lit);
    EXPECT_LE(lit->y + lit->h, expected.picture.y + expected.picture.h) << Show(*lit);

    const std::string err = velox.Err();
    if (*expected.says) {
        EXPECT_NE(err.find(expected.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

constexpr char kClamped[] =
    "--scale 5 (1600 x 1200) does not fit the screen's 1280 x 1024; "
    "the window opens at --scale 4 (1280 x 960)";

INSTANTIATE_TEST_SUITE_P(
    RealWindow, WindowSize,
    testing::Values(
        SizeCase{"FullscreenWithoutWindowManager",
                 false,
                 "--fullscreen",
                 1280,
                 1024,
                 {0, 32, 1280, 960},
                 ""},
        SizeCase{"FullscreenWithWindowManager",
                 true,
                 "--fullscreen",
                 1280,
                 1024,
                 {0, 32, 1280, 960},
                 ""},
        SizeCase{"ScaleTooLargeWithoutWindowManager",
                 false,
                 "--scale 5",
                 1280,
                 960,
                 {0, 0, 1280, 960},
                 kClamped},
        SizeCase{"ScaleTooLargeWithWindowManager",
                 true,
                 "--scale 5",
                 1280,
                 960,
                 {0, 0, 1280, 960},
                 kClamped},
        SizeCase{"LargestScaleThatFits", false, "--scale 4", 1280, 960, {0, 0, 1280, 960}, ""},
        SizeCase{"DefaultWithWindowManager", true, "", 960, 720, {0, 0, 960, 720}, ""}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
