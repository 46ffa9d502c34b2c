// The intro's window closed the way a window manager closes it: a WM_PROTOCOLS client
// message naming WM_DELETE_WINDOW. When the window shows the graphics alone, closing counts
// as a key press, so the intro ends, the end screen follows and the program exits normally;
// when it is the whole monitor, closing it is the user's break.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "velox_in_window.h"
#include "x_display.h"

// Last: Xlib defines macros (None, Status, True...) that must not reach the headers above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Asks `window` on `display_name` to close, as a window manager does when its close button is
// pressed. Returns "" when the message went out, else why it could not.
std::string RequestClose(const std::string& display_name, Window window) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return "cannot open display " + display_name;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);

    // A window manager sends the message only to a window that takes part in the protocol
    // (any other it would kill outright), so the window must say it does.
    Atom* listed = nullptr;
    int count = 0;
    bool takes_part = false;
    if (XGetWMProtocols(display, window, &listed, &count)) {
        for (int i = 0; i < count; ++i) takes_part = takes_part || listed[i] == delete_window;
        XFree(listed);
    }
    if (!takes_part) {
        XCloseDisplay(display);
        return "the window does not list WM_DELETE_WINDOW in WM_PROTOCOLS";
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? "" : "XSendEvent failed";
}

}  // namespace

TEST(RealWindow, ClosedByTheWindowManagerEndsTheIntroAndShowsTheEndScreen) {
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    ScratchDir dir;
    VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy",
                        "--scale 2 --console terminal");

    const std::string window = velox.WaitForWindow(60s);
    ASSERT_FALSE(window.empty()) << velox.NoWindowReport();
    // The intro is in its frame loop before the window manager steps in.
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(RequestClose(display.name(), Window(std::stoul(window))), "");

    // The fade and the end screen's pauses take some seconds; 40 only stops a hang.
    const bool exited = velox.WaitForExit(40s);
    ASSERT_TRUE(exited) << "velox did not end after its window was closed; it stands at:\n"
                        << velox.Stacks();
    ExpectNormalEnd(velox);
}

TEST(RealWindow, ClosingTheWholeMonitorAtThePromptEndsTheProgramAsABreak) {
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    ScratchDir dir;
    // Empty standard input: the prompt waits for a key in the window.
    VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy",
                        "--scale 2 --console window", "");

    const std::string window = velox.WaitForWindow(60s);
    ASSERT_FALSE(window.empty()) << velox.NoWindowReport();
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(RequestClose(display.name(), Window(std::stoul(window))), "");
    ASSERT_TRUE(velox.WaitForExit(20s)) << "velox did not end after its window was closed:\n"
                                        << velox.Stacks();
    EXPECT_EQ(velox.ExitCode(), 255) << velox.Err();
    EXPECT_EQ(velox.Out(), kPrompt) << "nothing of the intro or the farewell follows";
}
