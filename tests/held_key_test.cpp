// A key pressed as soon as the intro's window shows and held until the program has ended (or
// for some seconds): the press ends the intro, the end screen follows and the program exits
// normally while the key is still down. Nothing waits for the release.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "velox_in_window.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;

struct HoldCase {
    const char* name;
    // xdotool's way to the window: events sent to it, or the X server's own keyboard (XTEST)
    // with the window focused, where the server repeats a held key.
    bool through_keyboard;
    friend void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }
};

class HeldKey : public testing::TestWithParam<HoldCase> {};

TEST_P(HeldKey, EndsTheIntroAndTheProgramExitsNormally) {
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    ScratchDir dir;
    VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy",
                        "--scale 2 --console terminal");
    const std::string window = velox.WaitForWindow(60s);
    ASSERT_FALSE(window.empty()) << velox.NoWindowReport();

    const std::string xdotool = "DISPLAY=" + display.name() + " xdotool ";
    std::string target = "--window " + window + " ";
    if (GetParam().through_keyboard) {
        ASSERT_EQ(std::system((xdotool + "windowfocus --sync " + window).c_str()), 0);
        target = "";
    }
    ASSERT_EQ(std::system((xdotool + "keydown " + target + "space").c_str()), 0);
    // Released only once the program has ended, or after 20 s; 40 more only stop a hang.
    const bool ended_while_held = velox.WaitForExit(20s);
    // A release sent to the window finds nothing once the program has closed it; the keyboard
    // itself must let go.
    if (std::system((xdotool + "keyup " + target + "space 2>/dev/null").c_str()) != 0 &&
        GetParam().through_keyboard) {
        ADD_FAILURE() << "xdotool could not release the key";
    }
    const bool exited = ended_while_held || velox.WaitForExit(40s);
    ASSERT_TRUE(exited) << "velox did not end; it stands at:\n" << velox.Stacks();
    EXPECT_TRUE(ended_while_held) << "the held key did not end the program before its release";
    ExpectNormalEnd(velox);
}

INSTANTIATE_TEST_SUITE_P(RealWindow, HeldKey,
                         testing::Values(HoldCase{"SentToTheWindow", false},
                                         HoldCase{"OnTheKeyboard", true}),
                         [](const testing::TestParamInfo<HoldCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
