// The window as the whole DOS monitor, as a desktop launch starts it: standard input and
// output are no terminal, so the prompt, the intro and the farewell all show in the window,
// the prompt is answered there, and the last page stays until a key. Standard output still
// gets every byte.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "velox_in_window.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;

class Screenshots {
public:
    Screenshots(const std::filesystem::path& dir, const std::string& display,
                const std::string& window)
        : dir_(dir), env_("DISPLAY=" + display + " "), window_(window) {}

    // Saves the window as NAME.png; false if it could not.
    bool Take(const std::string& name) {
        const std::string path = (dir_ / (name + ".png")).string();
        return std::system((env_ + "import -window " + window_ + " '" + path + "'").c_str()) == 0;
    }
    // The share of the picture's pixels for which the ImageMagick expression `fx` holds,
    // within `crop` (WxH+X+Y, or "" for all).
    double Share(const std::string& name, const std::string& fx, const std::string& crop = "") {
        const std::string path = (dir_ / (name + ".png")).string();
        const std::string command = "convert '" + path + "'" +
                                    (crop.empty() ? "" : " -crop " + crop) + " -fx '" + fx +
                                    "' -format '%[fx:mean]' info:";
        return std::atof(CaptureOutput(command).c_str());
    }
    // Takes NAME.png until the share of `fx` within `crop` exceeds `least`, for up to
    // `timeout`; true once it does.
    bool ShowsWithin(const std::string& name, const std::string& fx, const std::string& crop,
                     double least, std::chrono::milliseconds timeout) {
        return WaitUntil([&] { return Take(name) && Share(name, fx, crop) > least; }, timeout);
    }
    std::string Key(const std::string& key) {
        return CaptureOutput(env_ + "xdotool key --window " + window_ + " " + key + " 2>&1");
    }

private:
    std::filesystem::path dir_;
    std::string env_;
    std::string window_;
};

constexpr char kLightGrey[] = "r>0.5 && abs(r-g)<0.1 && abs(g-b)<0.1";
constexpr char kBrightBlue[] = "b>0.8 && r<0.5 && g<0.5";
constexpr char kBrightGreen[] = "g>0.8 && r<0.5 && b<0.5";
constexpr char kLit[] = "r+g+b>0.1";

}  // namespace

TEST(WindowConsole, PromptIntroAndFarewellAllShowInTheWindow) {
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    if (std::system("command -v import >/dev/null && command -v convert >/dev/null") != 0) {
        GTEST_SKIP() << "ImageMagick is missing";
    }
    ScratchDir dir;
    // Standard input from /dev/null, as a desktop launch gives it: its end answers nothing,
    // the window's keyboard does.
    std::filesystem::create_symlink("/dev/null", dir.path() / "in.txt");
    VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy", "--scale 2", "");
    const std::string window = velox.WaitForWindow(60s);
    ASSERT_FALSE(window.empty()) << velox.NoWindowReport();
    Screenshots shots(dir.path(), display.name(), window);

    // The prompt, light grey in the top left corner, waits for its key.
    ASSERT_TRUE(shots.ShowsWithin("prompt", kLightGrey, "180x24+0+0", 0.05, 20s));
    EXPECT_EQ(
        CaptureOutput("identify -format '%w %h' '" + (dir.path() / "prompt.png").string() + "'"),
        "640 480");
    EXPECT_EQ(shots.Share("prompt", kLightGrey, "640x400+0+60"), 0.0)
        << "nothing else on the screen";
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(velox.WaitForExit(0ms)) << "the end of standard input answered the prompt";

    // Y in the window answers; the title screen follows.
    EXPECT_EQ(shots.Key("y"), "");
    EXPECT_TRUE(shots.ShowsWithin("intro", kBrightBlue, "", 0.05, 20s))
        << "the logo and the floor are blue";

    // A key ends the intro; after the fade the farewell's first page shows its blue logo
    // over a black screen, where the floor was. Only the cursor may be lit down there: it
    // blinks in the first column, an underline one cell wide and two or three window rows
    // high (the 640 x 400 text screen drawn 480 rows high). The page shows for about three
    // seconds, too short to wait for the cursor's dark phase in a slow run.
    constexpr double kBottomRowsPixels = 640 * 100;
    constexpr double kCursorPixels = 8 * 4;  // a row to spare for rounding
    EXPECT_EQ(shots.Key("space"), "");
    EXPECT_TRUE(WaitUntil(
        [&] {
            return shots.Take("page1") && shots.Share("page1", kBrightBlue, "640x200+0+0") > 0.05 &&
                   shots.Share("page1", kLit, "640x100+0+380") * kBottomRowsPixels <= kCursorPixels;
        },
        20s));

    // The four pauses take about twelve seconds; then the last page, with its green credits
    // line, stays on show.
    EXPECT_TRUE(shots.ShowsWithin("last", kBrightGreen, "", 0.001, 40s));
    std::this_thread::sleep_for(1s);
    ASSERT_FALSE(velox.WaitForExit(0ms)) << "the program ended without waiting for a key";

    EXPECT_EQ(shots.Key("space"), "");
    ASSERT_TRUE(velox.WaitForExit(20s)) << velox.Stacks();
    ExpectNormalEnd(velox);
}
