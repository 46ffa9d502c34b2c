#include "host/window.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/exit_codes.h"
#include "host/forced_exit.h"
#include "host/scancodes.h"
#include "host/velox_icon.h"
#include "pc/keyboard.h"

namespace host {

namespace {

constexpr int kAspectWidth = 320;  // 320 x 200 is shown at the shape of 320 x 240
constexpr int kAspectHeight = 240;
constexpr int kDefaultScale = 3;
constexpr double kDesktopShare = 0.85;  // the default window leaves room around it
constexpr Uint32 kEventWait_ms = 100;
constexpr int kDisplayAttempts = 5;
constexpr Uint32 kDisplayRetry_ms = 200;  // the program's end nudges the loop at once
constexpr std::uint8_t kCloseKey = 0x01;  // closing the window presses Escape
// Closing the window that is the whole monitor is the user's break, as Ctrl-C is.
constexpr int kCloseExitCode = 255;
// The blink phases change on these retraces (the cursor's half period).
constexpr std::int64_t kBlinkStep_frames = kCursorBlinkPeriod_frames / 2;
// In a window the pointer goes out of the picture's way once it has rested this long.
constexpr Uint64 kPointerRest_ms = 2000;
constexpr char kTitle[] = "VELOX";
// While the window holds the last page, it says how to close it.
constexpr char kHoldingTitle[] = "VELOX - press a key to close";

enum UserCode { kFrameReady = 1, kModeChanged = 2, kNudge = 3, kTextReady = 4 };

// Hardware rendering on Linux needs a DRM render node (or NVIDIA's own device); without one,
// any OpenGL would be the CPU pretending, at many times the cost of scaling on the CPU.
bool GraphicsProcessorPresent() {
    std::error_code ignored;
    if (std::filesystem::exists("/dev/nvidiactl", ignored)) return true;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

// Set once the display has been found and the video subsystem is up.
bool video_connected = false;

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

// The largest whole scale whose window fits in `width` x `height`, at least 1.
int ScaleThatFits(int width, int height) {
    return std::max(std::min(width / kAspectWidth, height / kAspectHeight), 1);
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

std::optional<std::string> Window::ProbeDisplay() {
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

Window::Window(const WindowSettings& settings, pc::Machine& machine)
    : machine_(machine), text_mode_(settings.text_mode) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (!video_connected && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw NoWindow(SDL_GetError());
    }
    video_connected = true;
    user_event_ = SDL_RegisterEvents(1);
    const SDL_Rect place = WindowPlace(settings);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(kTitle, place.x, place.y, place.w, place.h, flags);
    if (!window_) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_connected = false;
        throw NoWindow(reason);
    }
    TakeOverXlibErrors();
    ShowIcon(window_);
    fullscreen_ = settings.fullscreen;
    if (fullscreen_) {
        WindowSettings windowed = settings;
        windowed.fullscreen = false;
        windowed_place_ = WindowPlace(windowed);
    }
    pointer_moved_ms_ = SDL_GetTicks64();
    UpdatePointer();
    if (GraphicsProcessorPresent()) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (!renderer_ || RendererIsSoftware()) {
        // The window's own surface, filled by the CPU, shown with shared memory: no
        // rendering pipeline behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        cpu_scaling_ = true;
    }
    // The PC starts in text mode: the whole monitor shows it at once.
    if (text_mode_) ApplyMode(pc::kModeText80x25);
}

bool Window::RendererIsSoftware() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0) return true;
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

Window::~Window() {
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (screen_) SDL_DestroyTexture(screen_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    // The video subsystem stays up until the process ends. Shutting it down puts Xlib's own
    // error handler back before SDL closes its second connection, and a wake-up of the event
    // loop still on its way there is then refused (BadWindow, the window being gone): Xlib's
    // handler ends the process with exit code 1 after a run that ended well.
}

void Window::Nudge() {
    SDL_Event event{};
    event.type = user_event_;
    event.user.code = kNudge;
    SDL_PushEvent(&event);
}

void Window::ModeSet(std::uint8_t mode) {
    pending_mode_.store(mode);
    SDL_Event event{};
    event.type = user_event_;
    event.user.code = kModeChanged;
    SDL_PushEvent(&event);
}

void Window::ShowText(const pc::TextScreen& screen) {
    bool was_ready = false;
    {
        std::lock_guard lock(frame_mutex_);
        latest_text_ = screen;
        was_ready = text_ready_;
        text_ready_ = true;
    }
    if (!was_ready) {
        SDL_Event event{};
        event.type = user_event_;
        event.user.code = kTextReady;
        SDL_PushEvent(&event);
    }
}

void Window::Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) {
    std::array<std::uint32_t, pc::Dac::kEntries> colours;
    for (int i = 0; i < pc::Dac::kEntries; ++i) {
        colours[i] = 0xFF000000u | std::uint32_t(ExpandDacComponent(dac[3 * i])) << 16 |
                     std::uint32_t(ExpandDacComponent(dac[3 * i + 1])) << 8 |
                     ExpandDacComponent(dac[3 * i + 2]);
    }
    for (int i = 0; i < pc::kVideoMemorySize; ++i) scanned_[i] = colours[pixels[i]];
    bool was_ready = false;
    {
        std::lock_guard lock(frame_mutex_);
        latest_.swap(scanned_);
        was_ready = frame_ready_;
        frame_ready_ = true;
    }
    if (!was_ready) {
        SDL_Event event{};
        event.type = user_event_;
        event.user.code = kFrameReady;
        SDL_PushEvent(&event);
    }
}

void Window::ShowWindow() {
    if (shown_) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
}

void Window::ApplyMode(int mode) {
    if (mode == pc::kMode320x200x256) {
        ShowWindow();
        showing_text_ = false;
        // Black until the first frame arrives, as the adapter shows after the mode set.
        next_frame_.width = pc::kScreenWidth;
        next_frame_.height = pc::kScreenHeight;
        std::fill_n(next_frame_.pixels.begin(), pc::kVideoMemorySize, 0xFF000000u);
        surface_valid_ = false;
        Show(next_frame_);
    } else if (text_mode_) {
        ShowWindow();
        showing_text_ = true;
        {
            // The text as the program last left it: the mode set's clear is in it, or on its
            // way in an event of its own. (Blanking here could lose text whose event was
            // taken before this one.)
            std::lock_guard lock(frame_mutex_);
            shown_text_ = latest_text_;
        }
        surface_valid_ = false;
        PresentText();
    } else if (shown_) {
        SDL_HideWindow(window_);
        shown_ = false;
    }
}

std::int64_t Window::RetraceNow() {
    return pc::Vga::FrameAt(machine_.clock().Now());
}

void Window::PumpEvents(const std::function<bool(const SDL_Event&)>& handle) {
    int timeout_ms = int(kEventWait_ms);
    if (showing_text_) {
        // Awake again when the cursor or the blinking characters next change.
        const std::int64_t next = (RetraceNow() / kBlinkStep_frames + 1) * kBlinkStep_frames;
        const pc::Nanoseconds left = pc::Vga::FrameStart(next) - machine_.clock().Now();
        timeout_ms = int(std::clamp<pc::Nanoseconds>(left / 1'000'000 + 1, 1, kEventWait_ms));
    }
    if (pointer_shown_ && !fullscreen_) {
        // Awake again when the pointer is due to hide.
        const Uint64 rested_ms = SDL_GetTicks64() - pointer_moved_ms_;
        const Uint64 left_ms = rested_ms < kPointerRest_ms ? kPointerRest_ms - rested_ms : 0;
        timeout_ms = int(std::clamp<Uint64>(left_ms + 1, 1, Uint64(timeout_ms)));
    }
    const auto take = [&](const SDL_Event& event) {
        if (event.type == SDL_MOUSEMOTION) {
            pointer_moved_ms_ = SDL_GetTicks64();
            UpdatePointer();
        }
        return handle(event);
    };
    SDL_Event event;
    const bool got = SDL_WaitEventTimeout(&event, timeout_ms);
    UpdatePointer();
    if (got) {
        if (take(event)) return;
        while (SDL_PollEvent(&event)) {
            if (take(event)) return;
        }
    }
    if (showing_text_) {
        const std::int64_t now = RetraceNow();
        if (CursorLit(now) != CursorLit(text_drawn_at_) ||
            BlinkingLit(now) != BlinkingLit(text_drawn_at_)) {
            PresentText();
        }
    }
}

void Window::Run(const std::function<bool()>& finished) {
    while (!finished()) {
        PumpEvents([this](const SDL_Event& event) {
            HandleEvent(event);
            return false;
        });
    }
}

void Window::HoldUntilDismissed(const std::function<bool()>& stop) {
    // A key pressed and released while the last screen shows dismisses it: on the release, so
    // that the window does not vanish under a key still down (or a key held from before).
    // The window's own keys (fullscreen) are not such a key.
    SDL_SetWindowTitle(window_, kHoldingTitle);
    SDL_Scancode pressed = SDL_SCANCODE_UNKNOWN;
    bool dismissed = false;
    while (!dismissed && !stop()) {
        PumpEvents([&](const SDL_Event& event) {
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
                TakeKey(event.key, [&](const KeyStroke& stroke) {
                    // A key's repeats do not make it pressed here: it was down from before.
                    if (!stroke.released && !event.key.repeat) pressed = stroke.position;
                    dismissed = dismissed || (stroke.released && stroke.position == pressed);
                });
            }
            dismissed =
                dismissed || event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
            // The program's last text may still be on its way: its events are drawn here too.
            if (!dismissed && (event.type == SDL_WINDOWEVENT || event.type == user_event_)) {
                HandleEvent(event);
            }
            return dismissed;
        });
    }
}

bool Window::HandleEvent(const SDL_Event& event) {
    if (event.type == user_event_) {
        if (event.user.code == kModeChanged) {
            const int mode = pending_mode_.exchange(-1);
            if (mode >= 0) ApplyMode(mode);
        }
        if (event.user.code == kFrameReady && shown_ && !showing_text_) Present();
        if (event.user.code == kTextReady) {
            {
                std::lock_guard lock(frame_mutex_);
                shown_text_ = latest_text_;
                text_ready_ = false;
            }
            if (showing_text_) PresentText();
        }
        return false;
    }
    bool close = false;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TakeKey(event.key, [this](const KeyStroke& stroke) {
                SendScancode(stroke.position, stroke.released);
            });
            break;
        case SDL_QUIT:
            close = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                close = true;
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                surface_valid_ = false;
                if (showing_text_) {
                    PresentText();
                } else if (shown_) {
                    Present();
                }
            }
            break;
        default:
            break;
    }
    if (close && text_mode_) {
        machine_.RequestBreak(kCloseExitCode);
    } else if (close) {
        // Closing the window is a key press, as any key ends the intro.
        machine_.SendKey(kCloseKey);
        machine_.SendKey(kCloseKey | pc::kBreakBit);
    }
    return close;
}

void Window::TakeKey(const SDL_KeyboardEvent& key,
                     const std::function<void(const KeyStroke&)>& send) {
    const WindowKeys::Outcome outcome =
        keys_.Take(key.keysym.scancode, key.type == SDL_KEYUP, key.repeat != 0);
    if (outcome.toggle_fullscreen) ToggleFullscreen();
    for (const KeyStroke& stroke : outcome.to_pc) send(stroke);
}

void Window::ToggleFullscreen() {
    const bool to_fullscreen = !fullscreen_;
    if (to_fullscreen) {
        SDL_Rect place{};
        SDL_GetWindowPosition(window_, &place.x, &place.y);
        SDL_GetWindowSize(window_, &place.w, &place.h);
        windowed_place_ = place;
        // Made the display's size first, as when it opens fullscreen: with no window manager
        // nothing else would resize it (and SDL keeps a fullscreen window's size aside).
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) == 0) {
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        }
    }
    if (SDL_SetWindowFullscreen(window_, to_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        return;
    }
    fullscreen_ = to_fullscreen;
    if (!fullscreen_ && windowed_place_) {
        // Back to the size it had as a window (or would have had, if it opened fullscreen).
        SDL_SetWindowSize(window_, windowed_place_->w, windowed_place_->h);
        SDL_SetWindowPosition(window_, windowed_place_->x, windowed_place_->y);
    }
    surface_valid_ = false;
    pointer_moved_ms_ = SDL_GetTicks64();
    UpdatePointer();
}

void Window::UpdatePointer() {
    const bool show = !fullscreen_ && SDL_GetTicks64() - pointer_moved_ms_ < kPointerRest_ms;
    if (show == pointer_shown_) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    pointer_shown_ = show;
}

void Window::SendScancode(SDL_Scancode position, bool released) {
    std::vector<std::uint8_t> bytes = PcScanCode(position);
    if (bytes.empty()) return;
    // A key that answers a key wait (the sound prompt) is struck: it comes up as soon as the
    // program has read it, not when the finger lifts, which could be after the intro has
    // begun counting keys. Its own release and repeats are then the keyboard's business alone.
    if (position == struck_) {
        if (released) struck_ = SDL_SCANCODE_UNKNOWN;
        return;
    }
    if (!released && bytes.size() == 1 && machine_.WaitingForKey()) {
        struck_ = position;
        machine_.StrikeKey(bytes.front());
        return;
    }
    if (released) bytes.back() |= pc::kBreakBit;
    for (std::uint8_t byte : bytes) machine_.SendKey(byte);
}

namespace {
// The largest 4:3 rectangle in a width x height area, centred.
SDL_Rect PictureRect(int width, int height) {
    SDL_Rect target{0, 0, width, width * kAspectHeight / kAspectWidth};
    if (target.h > height) target = {0, 0, height * kAspectWidth / kAspectHeight, height};
    target.x = (width - target.w) / 2;
    target.y = (height - target.h) / 2;
    return target;
}
}  // namespace

void Window::Present() {
    bool fresh = false;
    {
        std::lock_guard lock(frame_mutex_);
        fresh = frame_ready_;
        if (fresh) next_frame_.pixels.swap(latest_);
        frame_ready_ = false;
    }
    next_frame_.width = pc::kScreenWidth;
    next_frame_.height = pc::kScreenHeight;
    Show(fresh ? next_frame_ : shown_frame_);
}

void Window::PresentText() {
    text_drawn_at_ = RetraceNow();
    RenderText(shown_text_, text_drawn_at_, text_pixels_);
    std::array<std::uint32_t, kTextColours> colours;
    for (int i = 0; i < kTextColours; ++i) colours[std::size_t(i)] = TextColourArgb(i);
    next_frame_.width = kTextWidth;
    next_frame_.height = kTextHeight;
    if (next_frame_.pixels.size() < std::size_t(kTextPixels))
        next_frame_.pixels.resize(kTextPixels);
    for (int i = 0; i < kTextPixels; ++i)
        next_frame_.pixels[std::size_t(i)] = colours[text_pixels_[std::size_t(i)]];
    Show(next_frame_);
}

void Window::Show(Picture& picture) {
    // The new picture is compared with the one on show row by row, then takes its place:
    // buffers change hands, no frame is copied.
    if (cpu_scaling_) PresentOnSurface(picture);
    if (&picture != &shown_frame_) std::swap(shown_frame_, picture);
    if (!cpu_scaling_) PresentWithRenderer();
}

void Window::PresentOnSurface(const Picture& picture) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const SDL_Rect target = surface ? PictureRect(surface->w, surface->h) : SDL_Rect{};
    if (!surface || surface->format->BytesPerPixel != 4 || target.w <= 0 || target.h <= 0) {
        surface_valid_ = false;  // the frame on show will not be on the surface
        return;
    }
    if (surface != last_surface_ || target.w != scaler_.Width() || target.h != scaler_.Height() ||
        picture.width != shown_frame_.width || picture.height != shown_frame_.height) {
        surface_valid_ = false;
        last_surface_ = surface;
    }
    scaler_.Configure(picture.width, picture.height, target.w, target.h);
    const std::vector<std::uint32_t>& frame = picture.pixels;

    std::vector<bool> changed(std::size_t(picture.height), !surface_valid_);
    bool any = !surface_valid_;
    for (int y = 0; y < picture.height && surface_valid_; ++y) {
        const auto row = frame.begin() + y * picture.width;
        changed[std::size_t(y)] =
            !std::equal(row, row + picture.width, shown_frame_.pixels.begin() + y * picture.width);
        any = any || changed[std::size_t(y)];
    }
    if (!any) return;

    std::vector<SDL_Rect> rects;
    if (!surface_valid_) {
        const SDL_Rect borders[] = {
            {0, 0, surface->w, target.y},
            {0, target.y + target.h, surface->w, surface->h - target.y - target.h},
            {0, target.y, target.x, target.h},
            {target.x + target.w, target.y, surface->w - target.x - target.w, target.h}};
        for (const SDL_Rect& border : borders) {
            if (border.w > 0 && border.h > 0) {
                SDL_FillRect(surface, &border, SDL_MapRGB(surface->format, 0, 0, 0));
                rects.push_back(border);
            }
        }
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        surface_valid_ = false;
        return;
    }
    const int pitch = surface->pitch / 4;
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels) + target.y * pitch + target.x;
    const bool argb = surface->format->Rmask == 0xFF0000 && surface->format->Bmask == 0xFF;
    if (argb) {
        for (const auto& [first, count] :
             scaler_.ScaleChanged(frame.data(), pixels, pitch, changed)) {
            rects.push_back({target.x, target.y + first, target.w, count});
        }
    } else {
        std::vector<std::uint32_t> scaled(std::size_t(target.w) * std::size_t(target.h));
        scaler_.Scale(frame.data(), scaled.data(), target.w);
        SDL_ConvertPixels(target.w, target.h, SDL_PIXELFORMAT_ARGB8888, scaled.data(), target.w * 4,
                          surface->format->format, pixels, surface->pitch);
        rects.push_back(target);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    surface_valid_ = true;
}

void Window::PresentWithRenderer() {
    const int source_width = shown_frame_.width;
    const int source_height = shown_frame_.height;
    if (source_width != screen_width_ || source_height != screen_height_) {
        if (screen_) SDL_DestroyTexture(screen_);
        screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, source_width, source_height);
        SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
        screen_width_ = source_width;
        screen_height_ = source_height;
    }
    SDL_UpdateTexture(screen_, nullptr, shown_frame_.pixels.data(), source_width * 4);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect target = PictureRect(width, height);

    // Sharp pixels: nearest neighbour up to the largest whole multiple that fits, each way on
    // its own, then one linear pass to the final size, so no row or column comes out thicker
    // than another.
    const int sharp_width = source_width * std::max(1, target.w / source_width);
    const int sharp_height = source_height * std::max(1, target.h / source_height);
    if (sharp_width != sharp_width_ || sharp_height != sharp_height_) {
        if (sharp_) SDL_DestroyTexture(sharp_);
        sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   sharp_width, sharp_height);
        SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
        sharp_width_ = sharp_width;
        sharp_height_ = sharp_height;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (sharp_ && SDL_SetRenderTarget(renderer_, sharp_) == 0) {
        SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, sharp_, nullptr, &target);
    } else {
        SDL_RenderCopy(renderer_, screen_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace host
