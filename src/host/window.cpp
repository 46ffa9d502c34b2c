#include "host/window.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/exit_codes.h"
#include "host/forced_exit.h"
#include "host/scancodes.h"
#include "pc/keyboard.h"

namespace host {

namespace {

constexpr int kAspectWidth = 320;   // 320 x 200 is shown at the shape of 320 x 240
constexpr int kAspectHeight = 240;
constexpr int kDefaultScale = 3;
constexpr double kDesktopShare = 0.85;  // the default window leaves room around it
constexpr Uint32 kEventWait_ms = 100;
constexpr int kDisplayAttempts = 5;
constexpr Uint32 kDisplayRetry_ms = 200;  // the program's end nudges the loop at once
constexpr std::uint8_t kCloseKey = 0x01;  // closing the window presses Escape

enum UserCode { kFrameReady = 1, kModeChanged = 2, kNudge = 3 };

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

int DefaultScale() {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return kDefaultScale;
    const int fit = std::min(int(desktop.w * kDesktopShare) / kAspectWidth,
                             int(desktop.h * kDesktopShare) / kAspectHeight);
    return std::clamp(fit, 1, kDefaultScale);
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
            return reason.empty() ? "no video device" : reason;
        }
        SDL_Delay(kDisplayRetry_ms);
    }
    // SDL falls back to drivers that show nothing; those count only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && !(asked_for_driver && driver == requested)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "no X11 or Wayland display";
    }
    // The connection stays open for the window: opening it a second time could land on a
    // fallback driver if the display is slow to answer, and show nothing.
    video_connected = true;
    return std::nullopt;
}

Window::Window(const WindowSettings& settings, pc::Machine& machine) : machine_(machine) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (!video_connected && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw NoWindow(SDL_GetError());
    }
    video_connected = true;
    user_event_ = SDL_RegisterEvents(1);
    const int scale = settings.scale > 0 ? settings.scale : DefaultScale();
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("VELOX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kAspectWidth * scale, kAspectHeight * scale, flags);
    if (!window_) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_connected = false;
        throw NoWindow(reason);
    }
    TakeOverXlibErrors();
    if (GraphicsProcessorPresent()) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (!renderer_ || RendererIsSoftware()) {
        // The window's own surface, filled by the CPU, shown with shared memory: no
        // rendering pipeline behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        cpu_scaling_ = true;
        return;
    }
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                pc::kScreenWidth, pc::kScreenHeight);
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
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
    const char* name = get_string ? reinterpret_cast<const char*>(get_string(kGlRenderer)) : nullptr;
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
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_connected = false;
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

void Window::ApplyMode(int mode) {
    if (mode == pc::kMode320x200x256 && !shown_) {
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        shown_ = true;
        // Black until the first frame arrives, as the adapter shows after the mode set.
        std::fill(shown_frame_.begin(), shown_frame_.end(), 0xFF000000u);
        surface_valid_ = false;
        if (cpu_scaling_) {
            PresentOnSurface(shown_frame_);
        } else {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            SDL_RenderPresent(renderer_);
        }
    } else if (mode != pc::kMode320x200x256 && shown_) {
        SDL_HideWindow(window_);
        shown_ = false;
    }
}

void Window::Run(const std::function<bool()>& finished) {
    while (!finished()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kEventWait_ms)) {
            HandleEvent(event);
            while (SDL_PollEvent(&event)) HandleEvent(event);
        }
    }
}

void Window::HandleEvent(const SDL_Event& event) {
    if (event.type == user_event_) {
        if (event.user.code == kModeChanged) {
            const int mode = pending_mode_.exchange(-1);
            if (mode >= 0) ApplyMode(mode);
        }
        if (event.user.code == kFrameReady && shown_) Present();
        return;
    }
    switch (event.type) {
        case SDL_KEYDOWN:
            SendScancode(event.key.keysym.scancode, false);
            break;
        case SDL_KEYUP:
            SendScancode(event.key.keysym.scancode, true);
            break;
        case SDL_QUIT:
            // Closing the window is a key press, as any key ends the intro.
            machine_.SendKey(kCloseKey);
            machine_.SendKey(kCloseKey | pc::kBreakBit);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                machine_.SendKey(kCloseKey);
                machine_.SendKey(kCloseKey | pc::kBreakBit);
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                surface_valid_ = false;
                if (shown_) Present();
            }
            break;
        default:
            break;
    }
}

void Window::SendScancode(SDL_Scancode position, bool released) {
    std::vector<std::uint8_t> bytes = PcScanCode(position);
    if (bytes.empty()) return;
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
        if (fresh) next_frame_.swap(latest_);
        frame_ready_ = false;
    }
    // The new frame is compared with the one on show row by row, then takes its place:
    // buffers change hands, no frame is copied.
    if (cpu_scaling_) PresentOnSurface(fresh ? next_frame_ : shown_frame_);
    if (fresh) shown_frame_.swap(next_frame_);
    if (!cpu_scaling_) PresentWithRenderer();
}

void Window::PresentOnSurface(const std::vector<std::uint32_t>& frame) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const SDL_Rect target = surface ? PictureRect(surface->w, surface->h) : SDL_Rect{};
    if (!surface || surface->format->BytesPerPixel != 4 || target.w <= 0 || target.h <= 0) {
        surface_valid_ = false;  // the frame on show will not be on the surface
        return;
    }
    if (surface != last_surface_ || target.w != scaler_.Width() || target.h != scaler_.Height()) {
        surface_valid_ = false;
        last_surface_ = surface;
    }
    scaler_.Configure(target.w, target.h);

    std::vector<bool> changed(pc::kScreenHeight, !surface_valid_);
    bool any = !surface_valid_;
    for (int y = 0; y < pc::kScreenHeight && surface_valid_; ++y) {
        const auto row = frame.begin() + y * pc::kScreenWidth;
        changed[std::size_t(y)] = !std::equal(row, row + pc::kScreenWidth,
                                              shown_frame_.begin() + y * pc::kScreenWidth);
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
        for (const auto& [first, count] : scaler_.ScaleChanged(frame.data(), pixels, pitch, changed)) {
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
    SDL_UpdateTexture(screen_, nullptr, shown_frame_.data(), pc::kScreenWidth * 4);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect target = PictureRect(width, height);

    // Sharp pixels: nearest neighbour up to the largest whole multiple that fits, then one
    // linear pass to the final size, so no row or column comes out thicker than another.
    const int factor = std::max(1, std::min(target.w / pc::kScreenWidth, target.h / pc::kScreenHeight));
    if (factor != sharp_factor_) {
        if (sharp_) SDL_DestroyTexture(sharp_);
        sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   pc::kScreenWidth * factor, pc::kScreenHeight * factor);
        SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
        sharp_factor_ = factor;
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
