// The intro's window carries the program's icon: what a window manager reads from the
// window's _NET_WM_ICON property is the icon drawing, pixel for pixel.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "host/window/velox_icon.h"
#include "velox_in_window.h"
#include "x_display.h"

// Last: Xlib defines macros (None, Status, True...) that must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// The first icon in the window's _NET_WM_ICON: width, height, then one ARGB value a pixel.
std::vector<unsigned long> WindowIcon(const std::string& display_name, Window window) {
    std::vector<unsigned long> icon;
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return icon;
    const Atom net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, net_wm_icon, 0, LONG_MAX / 4, False, XA_CARDINAL, &type,
                           &format, &items, &remaining, &data) == Success &&
        data) {
        // Xlib hands 32-bit items to the client as longs.
        if (type == XA_CARDINAL && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            icon.assign(values, values + items);
        }
        XFree(data);
    }
    XCloseDisplay(display);
    return icon;
}

}  // namespace

TEST(RealWindow, CarriesTheProgramsIcon) {
    XvfbDisplay display;
    if (const auto missing = MissingWindowTools(display)) GTEST_SKIP() << *missing;
    ScratchDir dir;
    VeloxInWindow velox(dir.path(), display.name(), "SDL_AUDIODRIVER=dummy", "--scale 1");
    const std::string window = velox.WaitForWindow(60s);
    ASSERT_FALSE(window.empty()) << velox.NoWindowReport();

    const std::vector<unsigned long> icon = WindowIcon(display.name(), Window(std::stoul(window)));
    const int size = host::kWindowIconSize;
    ASSERT_GE(icon.size(), 2u) << "the window has no _NET_WM_ICON";
    ASSERT_EQ(icon[0], unsigned(size));
    ASSERT_EQ(icon[1], unsigned(size));
    ASSERT_EQ(icon.size(), 2u + size * size);

    const std::vector<std::uint8_t> drawn = host::DrawVeloxIcon(size);
    int differing = 0;
    for (int i = 0; i < size * size; ++i) {
        const unsigned long argb = icon[2 + i];
        const unsigned long expected = (unsigned long)drawn[4 * i + 3] << 24 |
                                       (unsigned long)drawn[4 * i] << 16 |
                                       (unsigned long)drawn[4 * i + 1] << 8 | drawn[4 * i + 2];
        if ((argb & 0xFFFFFFFFul) != expected) ++differing;
    }
    EXPECT_EQ(differing, 0) << "of " << size * size << " pixels";
}
