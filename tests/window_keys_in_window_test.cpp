// The window's own keys in a real window, under a private X server and a window manager:
// Alt+Enter and F11 toggle fullscreen on the title screen and on a text page without ending
// either, the pointer hides in fullscreen and after resting in a window, and the window's
// title says how to close it while it holds the last page.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "run_velox.h"
#include "velox_in_window.h"
#include "window_manager.h"
#include "x_display.h"

// After the tests' own headers: Xlib's macros would clash with theirs.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::pair<int, int> kFullscreen{1280, 1024};  // the test display (see x_display.h)
constexpr std::pair<int, int> kWindowed{960, 720};      // the default window, 3 x 320 x 240

// The size of the window's inside, as xdotool reports it.
std::optional<std::pair<int, int>> WindowSize(const std::string& display,
                                              const std::string& window) {
    const std::string shell = CaptureOutput(
        "DISPLAY=" + display + " xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    int width = 0, height = 0;
    const auto w = shell.find("WIDTH="), h = shell.find("HEIGHT=");
    if (w == std::string::npos || h == std::string::npos ||
        std::sscanf(shell.c_str() + w, "WIDTH=%d", &width) != 1 ||
        std::sscanf(shell.c_str() + h, "HEIGHT=%d", &height) != 1) {
        return std::nullopt;
    }
    return std::pair{width, height};
}

// True when the pointer, wherever it is, shows no pixel (XFixes reads the cursor on show).
std::optional<bool> PointerHidden(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return std::nullopt;
    std::optional<bool> hidden;
    int event_base = 0, error_base = 0;
    if (XFixesQueryExtension(display, &event_base, &error_base)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            bool any_pixel = false;
            for (int i = 0; i < int(image->width) * int(image->height); ++i) {
                any_pixel = any_pixel || (image->pixels[i] & 0xFF000000ul) != 0;
            }
            hidden = !any_pixel;
            XFree(image);
        }
    }
    XCloseDisplay(display);
    return hidden;
}

class WindowKeysRun {
public:
    WindowKeysRun(const std::string& display, const std::string& window)
        : display_(display), window_(window) {}

    void Key(const std::string& key) const {
        CaptureOutput("DISPLAY=" + display_ + " xdotool key --window " + window_ + " " + key);
    }
    void MovePointer(int x, int y) const {
        CaptureOutput("DISPLAY=" + display_ + " xdotool mousemove --window " + window_ + " " +
                      std::to_string(x) + " " + std::to_string(y));
    }
    bool SizeBecomes(std::pair<int, int> size) const {
        return WaitUntil([&] { return WindowSize(display_, window_) == size; }, 10000ms);
    }
    std::string Size() const {
        const auto size = WindowSize(display_, window_);
        return size ? std::to_string(size->first) + "x" + std::to_string(size->second) : "none";
    }
    std::string Title() const {
        return CaptureOutput("DISPLAY=" + display_ + " xdotool getwindowname " + window_ +
                             " 2>/dev/null");
    }

private:
    std::string display_;
    std::string window_;
};

// Where the keys are pressed: on the title screen (the window shows the graphics alone) or on a
// text page (the window is the whole monitor and the prompt waits in it).
enum class Where { Title, TextPage };

struct FullscreenCase {
    const char* name;
    Where screen;
    const char* key;  // as xdotool names it
    bool window_manager = true;
    friend void PrintTo(const FullscreenCase& c, std::ostream* os) { *os << c.name; }
};

class FullscreenKeys : public testing::TestWithParam<FullscreenCase> {};

TEST_P(FullscreenKeys, ToggleFullscreenWithoutEndingTheScreen) {
    const FullscreenCase& test = GetParam();
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    std::optional<WindowManager> manager;
    if (test.window_manager) {
        manager.emplace(display.name());
        if (!manager->ok()) GTEST_SKIP() << "evilwm is not installed";
    }
    ScratchDir dir;
    const fs::path capture = dir.path() / "cap";
    std::string args = "--capture cap ";
    std::string answer = "n";
    if (test.screen == Where::Title) {
        args += "--console terminal";
    } else {
        // As from the desktop: the prompt waits for a key in the window.
        args += "--console window";
        fs::create_symlink("/dev/null", dir.path() / "in.txt");
        answer = "";
    }
    VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy", args, answer);
    const std::string window = velox.WaitForWindow(60s);
    ASSERT_NE(window, "") << velox.NoWindowReport();
    const fs::path shown =
        capture / (test.screen == Where::Title ? "frame-000000.png" : "text-prompt.png");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(shown); }, 30000ms)) << velox.Err();
    WindowKeysRun run(display.name(), window);
    ASSERT_TRUE(run.SizeBecomes(kWindowed)) << run.Size();

    run.Key(test.key);
    EXPECT_TRUE(run.SizeBecomes(kFullscreen)) << run.Size();
    run.MovePointer(100, 100);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(PointerHidden(display.name()), std::optional<bool>(true)) << "in fullscreen";
    run.Key(test.key);
    EXPECT_TRUE(run.SizeBecomes(kWindowed)) << run.Size();
    run.MovePointer(200, 200);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(PointerHidden(display.name()), std::optional<bool>(false)) << "just moved";

    // The screen is still on: the title screen has not begun to fade, the prompt has not been
    // answered (the title screen has not begun).
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(velox.WaitForExit(0ms) == false) << velox.Err();
    if (test.screen == Where::Title) {
        EXPECT_FALSE(fs::exists(capture / "fade-01.png")) << "the title screen ended";
    } else {
        EXPECT_FALSE(fs::exists(capture / "frame-000000.png")) << "the prompt took the key";
        run.Key("n");
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(capture / "frame-000000.png"); }, 30000ms));
    }
    // A key of the PC's own still ends the title screen, and the run ends as always.
    run.Key("space");
    if (test.screen == Where::TextPage) {
        // The window holds the last page until a key.
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(capture / "text-last.png"); }, 60000ms));
        run.Key("x");
    }
    ASSERT_TRUE(velox.WaitForExit(60s)) << velox.Stacks();
    ExpectNormalEnd(velox);
}

INSTANTIATE_TEST_SUITE_P(
    RealWindow, FullscreenKeys,
    testing::Values(FullscreenCase{"AltEnterOnTheTitleScreen", Where::Title, "alt+Return"},
                    FullscreenCase{"F11OnTheTitleScreen", Where::Title, "F11"},
                    FullscreenCase{"AltEnterOnATextPage", Where::TextPage, "alt+Return"},
                    FullscreenCase{"F11OnATextPage", Where::TextPage, "F11"},
                    // A bare X server, as kiosks run: nobody else resizes the window.
                    FullscreenCase{"F11WithoutWindowManager", Where::Title, "F11", false}),
    [](const testing::TestParamInfo<FullscreenCase>& info) {
        return std::string(info.param.name);
    });

// In a window the pointer stays while it moves and hides once it has rested for 2 s; the last
// page, held for a person to read, says in the title how to close it, and Alt+Enter there
// does not close it.
TEST(RealWindowKeys, PointerRestsHiddenAndTheLastPageSaysHowToClose) {
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    WindowManager manager(display.name());
    if (!manager.ok()) GTEST_SKIP() << "evilwm is not installed";
    ScratchDir dir;
    VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy",
                        "--console window --capture cap", "n");
    const std::string window = velox.WaitForWindow(60s);
    ASSERT_NE(window, "") << velox.NoWindowReport();
    WindowKeysRun run(display.name(), window);
    ASSERT_TRUE(
        WaitUntil([&] { return fs::exists(dir.path() / "cap/frame-000000.png"); }, 30000ms));
    EXPECT_EQ(run.Title(), "VELOX\n");

    run.MovePointer(50, 50);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(PointerHidden(display.name()), std::optional<bool>(false)) << "moved 0.5 s ago";
    EXPECT_TRUE(WaitUntil([&] { return PointerHidden(display.name()) == true; }, 4000ms))
        << "still shown after resting";
    run.MovePointer(60, 60);
    EXPECT_TRUE(WaitUntil([&] { return PointerHidden(display.name()) == false; }, 1000ms))
        << "not shown again when moved";

    run.Key("space");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir.path() / "cap/text-last.png"); }, 60000ms));
    EXPECT_TRUE(WaitUntil([&] { return run.Title() == "VELOX - press a key to close\n"; }, 5000ms))
        << run.Title();
    run.Key("alt+Return");
    EXPECT_TRUE(run.SizeBecomes(kFullscreen)) << run.Size();
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(velox.WaitForExit(0ms)) << "Alt+Enter closed the last page";
    run.Key("x");
    ASSERT_TRUE(velox.WaitForExit(10s)) << velox.Stacks();
    ExpectNormalEnd(velox);
}

}  // namespace
