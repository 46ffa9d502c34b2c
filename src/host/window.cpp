#include "host/window.h"

#include <algorithm>

#include "host/scancodes.h"
#include "pc/keyboard.h"

namespace host {

namespace {

constexpr int kAspectWidth = 320;   // 320 x 200 is shown at the shape of 320 x 240
constexpr int kAspectHeight = 240;
constexpr int kDefaultScale = 3;
constexpr double kDesktopShare = 0.85;  // the default window leaves room around it
constexpr Uint32 kEventWait_ms = 10;
constexpr std::uint8_t kCloseKey = 0x01;  // closing the window presses Escape

enum UserCode { kFrameReady = 1, kModeChanged = 2, kNudge = 3 };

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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string reason = SDL_GetError();
        return reason.empty() ? "no video device" : reason;
    }
    // SDL falls back to drivers that show nothing; those count only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if ((driver == "offscreen" || driver == "dummy") && !(asked_for_driver && driver == requested)) {
        return "no X11 or Wayland display";
    }
    return std::nullopt;
}

Window::Window(const WindowSettings& settings, pc::Machine& machine) : machine_(machine) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    user_event_ = SDL_RegisterEvents(1);
    const int scale = settings.scale > 0 ? settings.scale : DefaultScale();
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("VELOX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kAspectWidth * scale, kAspectHeight * scale, flags);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                pc::kScreenWidth, pc::kScreenHeight);
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
}

Window::~Window() {
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (screen_) SDL_DestroyTexture(screen_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
    bool was_ready = false;
    {
        std::lock_guard lock(frame_mutex_);
        for (int i = 0; i < pc::kVideoMemorySize; ++i) latest_[i] = colours[pixels[i]];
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
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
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

void Window::Present() {
    {
        std::lock_guard lock(frame_mutex_);
        SDL_UpdateTexture(screen_, nullptr, latest_.data(), pc::kScreenWidth * 4);
        frame_ready_ = false;
    }
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    // The largest 4:3 rectangle in the window, centred.
    SDL_Rect target{0, 0, width, width * kAspectHeight / kAspectWidth};
    if (target.h > height) target = {0, 0, height * kAspectWidth / kAspectHeight, height};
    target.x = (width - target.w) / 2;
    target.y = (height - target.h) / 2;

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
