#include "host/window/display_setup.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/process/exit_codes.h"
#include "host/process/forced_exit.h"
#include "host/window/velox_icon.h"

namespace host {

namespace {

constexpr int kDefaultScale = 3;
constexpr double kDesktopShare = 0.85;  // the default window leaves room around it
constexpr int kDisplayAttempts = 5;
constexpr Uint32 kDisplayRetry_ms = 200;

// Set once the display has been found and the video subsystem is up.
bool video_connected = false;

// The largest whole scale whose window fits in `width` x `height`, at least 1.
int ScaleThatFits(int width, int height) {
    return std::max(std::min(width / kAspectWidth, height / kAspectHeight), 1);
}

// Xlib ends the process when its connection to the display breaks (the X server killed or
// gone), running no destructor: the terminal would stay in the program's mode and the
// temporary files would stay behind. This handler ends it the same way, having put back
// and erased what it can first.
int DisplayLost(void*) {
    ForcedExit::Now(exit_code::kNoWindow, "velox: the display went away; the run ends here\n");
}

// Xlib also ends the process, the same way, on any request the server refused. The
// window's requests refused are harmless ones: SDL wakes the event loop through a second
// connection, and a wake-up that reaches the server after the window closed is refused
// (BadWindow). At worst a frame would not show, so the run goes on.
int RequestRefused(void*, void*) {
    return 0;
}

// The displays the environment names, for a message: "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"
// or both. What the environment holds is shown with its control characters made harmless, so
// that it cannot steer the terminal the message goes to.
std::string DisplaysNamed() {
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = SDL_getenv(variable);
        if (!value || !*value) continue;
        if (!named.empty()) named += " and ";
        named += std::string(variable) + "=";
        for (const char* c = value; *c; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            named += byte < 0x20 || byte == 0x7F ? '?' : char(byte);
        }
    }
    return named;
}

}  // namespace

// Xlib is reached through SDL's own copy of it, if loaded; SDL, which chains to Xlib's
// default handlers, installed its own when the display opened.
void TakeOverXlibErrors() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;  // not on X11
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    if (const auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"))) {
        set(&DisplayLost);
    }
    if (const auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) {
        set(&RequestRefused);
    }
    dlclose(x11);  // SDL keeps it loaded
}

std::optional<std::string> ProbeDisplay() {
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    const bool asked_for_driver = requested && *requested;
    if (!asked_for_driver && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    // With only an X display named, ask for X11 alone, so that a failure says why.
    if (!asked_for_driver && SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    // A display server that has only just started may turn the first connection away.
    int attempts_left = kDisplayAttempts;
    while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (--attempts_left == 0) {
            std::string reason = SDL_GetError();
            if (reason.empty()) reason = "no video device";
            const std::string named = DisplaysNamed();
            return named.empty() ? reason : reason + " at " + named;
        }
        SDL_Delay(kDisplayRetry_ms);
    }
    // SDL falls back to drivers that show nothing; those count only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") &&
        !(asked_for_driver && driver == requested)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const std::string named = DisplaysNamed();
        return named.empty() ? "no X11 or Wayland display"
                             : "no X11 or Wayland display at " + named;
    }
    // The connection stays open for the window: opening it a second time could land on a
    // fallback driver if the display is slow to answer, and show nothing.
    video_connected = true;
    return std::nullopt;
}

void ConnectDisplay() {
    if (!video_connected && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw NoWindow(SDL_GetError());
    video_connected = true;
}

void DisconnectDisplay() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_connected = false;
}

bool GraphicsProcessorPresent() {
    std::error_code ignored;
    if (std::filesystem::exists("/dev/nvidiactl", ignored)) return true;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

bool RendererIsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if ((info.flags & SDL_RENDERER_ACCELERATED) == 0) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    // An OpenGL renderer may still be the CPU emulating one (llvmpipe and its kin).
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name =
        get_string ? reinterpret_cast<const char*>(get_string(kGlRenderer)) : nullptr;
    if (!name) return false;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software"}) {
        if (std::strstr(name, software)) return true;
    }
    return false;
}

// Where the window opens and how large. Fullscreen takes the whole display, and the window is
// made that size here as well as flagged: with no window manager (a bare X server, a kiosk)
// nothing else would resize it, and SDL would lay the picture out for a window larger than the
// one on the screen. Otherwise 320 x 240 times the scale, centred on the part of the display
// that windows may take (less panels and docks); a scale too large for it is brought down to
// the largest that fits, with a word on standard error, so that the whole picture shows.
SDL_Rect WindowPlace(const WindowSettings& settings) {
    SDL_Rect display{};
    if (settings.fullscreen && SDL_GetDisplayBounds(0, &display) == 0) return display;
    SDL_Rect usable{};
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    int scale = settings.scale;
    if (scale == 0) {
        scale = known ? std::min(ScaleThatFits(int(usable.w * kDesktopShare),
                                               int(usable.h * kDesktopShare)),
                                 kDefaultScale)
                      : kDefaultScale;
    } else if (known && scale > ScaleThatFits(usable.w, usable.h)) {
        const int fit = ScaleThatFits(usable.w, usable.h);
        std::fprintf(stderr,
                     "velox: --scale %d (%d x %d) does not fit the screen's %d x %d; the window "
                     "opens at --scale %d (%d x %d)\n",
                     scale, kAspectWidth * scale, kAspectHeight * scale, usable.w, usable.h, fit,
                     kAspectWidth * fit, kAspectHeight * fit);
        scale = fit;
    }
    const int width = kAspectWidth * scale;
    const int height = kAspectHeight * scale;
    if (!known) return {int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), width, height};
    return {usable.x + (usable.w - width) / 2, usable.y + (usable.h - height) / 2, width, height};
}

// The window carries the program's icon, the same drawing as the desktop's.
void ShowIcon(SDL_Window* window) {
    std::vector<std::uint8_t> pixels = DrawVeloxIcon(kWindowIconSize);
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> icon(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kWindowIconSize, kWindowIconSize, 32,
                                           kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32),
        &SDL_FreeSurface);
    if (icon) SDL_SetWindowIcon(window, icon.get());
}

}  // namespace host
