#include "host/window/window.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "host/monitor/text_renderer.h"
#include "host/process/exit_codes.h"
#include "host/window/display_setup.h"
#include "host/window/scancodes.h"
#include "pc/keyboard.h"

namespace host {

namespace {

constexpr Uint32 kEventWait_ms = 100;
constexpr std::uint8_t kCloseKey = 0x01;  // closing the window presses Escape
// Closing the window that is the whole monitor is the user's break, as Ctrl-C is.
constexpr int kCloseExitCode = pc::kBreakExitCode;
// The blink phases change on these retraces (the cursor's half period).
constexpr std::int64_t kBlinkStep_frames = kCursorBlinkPeriod_frames / 2;

constexpr int kCrtThreads = 2;
constexpr pc::Nanoseconds kNanosecondsPerMillisecond = 1'000'000;

// In a window the pointer goes out of the picture's way once it has rested this long.
constexpr Uint64 kPointerRest_ms = 2000;
constexpr char kTitle[] = "VELOX";
// While the window holds the last page, it says how to close it.
constexpr char kHoldingTitle[] = "VELOX - press a key to close";

enum UserCode { kFrameReady = 1, kModeChanged = 2, kNudge = 3, kTextReady = 4 };

}  // namespace

Window::Window(const WindowSettings& settings, pc::Machine& machine)
    : machine_(machine),
      text_mode_(settings.text_mode),
      strokes_(machine),
      present_(settings.present) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    ConnectDisplay();
    user_event_ = SDL_RegisterEvents(1);
    const SDL_Rect place = WindowPlace(settings);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (WindowPresenter::WantsGl(settings.monitor)) {
        PrepareGlWindow();
        flags |= SDL_WINDOW_OPENGL;
    }
    window_ = SDL_CreateWindow(kTitle, place.x, place.y, place.w, place.h, flags);
    if (!window_) {
        const std::string reason = SDL_GetError();
        DisconnectDisplay();
        throw NoWindow(reason);
    }
    TakeOverXlibErrors();
    loss_.emplace(window_);
    ShowIcon(window_);
    fullscreen_ = settings.fullscreen;
    if (fullscreen_) {
        WindowSettings windowed = settings;
        windowed.fullscreen = false;
        windowed_place_ = WindowPlace(windowed);
    }
    pointer_moved_ms_ = SDL_GetTicks64();
    UpdatePointer();
    presenter_ = std::make_unique<WindowPresenter>(window_, settings.monitor);
    // Where the CPU draws the model, two threads share it (the emulated PC's own thread is
    // idle most of a frame).
    renderer_.SetLook(presenter_->EnlargedLook(), kCrtThreads);
    ChoosePresentation();
    // The PC starts in text mode: the whole monitor shows it at once.
    if (text_mode_) ApplyMode(pc::kModeText80x25);
}

Window::~Window() {
    presenter_.reset();
    if (window_) SDL_DestroyWindow(window_);
    // The video subsystem stays up until the process ends. Shutting it down puts Xlib's own
    // error handler back before SDL closes its second connection, and a wake-up of the event
    // loop still on its way there is then refused (BadWindow, the window being gone): Xlib's
    // handler ends the process with exit code 1 after a run that ended well.
}

void Window::Post(int code) {
    SDL_Event event{};
    event.type = user_event_;
    event.user.code = code;
    SDL_PushEvent(&event);
}

void Window::Nudge() {
    Post(kNudge);
}

void Window::ModeSet(std::uint8_t mode) {
    pending_mode_.store(mode);
    Post(kModeChanged);
}

void Window::ShowText(const pc::TextScreen& screen) {
    bool was_ready = false;
    {
        std::lock_guard lock(frame_mutex_);
        latest_text_ = screen;
        was_ready = text_ready_;
        text_ready_ = true;
    }
    if (!was_ready) Post(kTextReady);
}

void Window::Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) {
    scanned_->TakeGraphics(pixels, dac);
    if (blending_.load()) {
        MonitorRenderer::ToPixels(*scanned_, PixelOrder::Argb, scanned_pixels_);
        std::lock_guard lock(blend_mutex_);
        blend_.Retrace(machine_.vga().LastScannedFrame(), scanned_pixels_.data(), pc::kScreenWidth,
                       pc::kScreenHeight);
    }
    bool was_ready = false;
    {
        std::lock_guard lock(frame_mutex_);
        latest_.swap(scanned_);
        was_ready = frame_ready_;
        frame_ready_ = true;
    }
    if (!was_ready) Post(kFrameReady);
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
        graphics_->graphics = true;
        graphics_->dac.fill(0);
        {
            // Pictures of an earlier graphics screen are no part of this one's blends.
            std::lock_guard lock(blend_mutex_);
            blend_ = RefreshBlend();
        }
        Show(true);
    } else if (text_mode_) {
        ShowWindow();
        showing_text_ = true;
        {
            // The text as the program last left it: the mode set's clear is in it, or on its
            // way in an event of its own. (Blanking here could lose text whose event was
            // taken before this one.)
            std::lock_guard lock(frame_mutex_);
            text_.text = latest_text_;
        }
        text_.retrace = RetraceNow();
        Show(true);
    } else if (shown_) {
        SDL_HideWindow(window_);
        shown_ = false;
    }
}

std::int64_t Window::RetraceNow() {
    return pc::Vga::FrameAt(machine_.clock().Now());
}

void Window::ChoosePresentation() {
    if (present_ != PresentChoice::Blend) return;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    // A display server that knows no rate (Xvfb) reports 0.
    const double refresh_hz =
        display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    const bool blends = WindowBlends(present_, refresh_hz, presenter_->PresentsAtRefresh());
    if (blends && (!pacing_ || pacing_->Period() != RefreshPacing(refresh_hz).Period())) {
        pacing_.emplace(refresh_hz);
        refreshed_at_.reset();
    } else if (!blends) {
        pacing_.reset();
    }
    if (blends && !blending_.load()) {
        std::lock_guard lock(blend_mutex_);
        blend_ = RefreshBlend();
    }
    blending_.store(blends);
}

bool Window::BlendsNow() const {
    return pacing_ && shown_ && !showing_text_ && !lost_ &&
           (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) == 0;
}

void Window::PresentBlended() {
    pc::Nanoseconds moment = refreshed_at_.value_or(machine_.clock().Now());
    const pc::Nanoseconds due = pacing_->Due(moment);
    if (due > moment) {
        // The last present did not wait for a refresh (the display holds none back now):
        // as long as one would have.
        const pc::Nanoseconds left = due - machine_.clock().Now();
        if (left > 0)
            SDL_Delay(Uint32((left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond));
        moment = machine_.clock().Now();
    }
    const MachineInterval shown = pacing_->Refreshed(moment);
    bool blended = false;
    int width = 0;
    int height = 0;
    {
        std::lock_guard lock(blend_mutex_);
        blended = blend_.Over(shown.begin, shown.end, blended_);
        width = blend_.Width();
        height = blend_.Height();
    }
    if (blended) {
        renderer_.RenderPixels(blended_, width, height);
    } else {
        // No retrace yet since blending began: the latest picture, black after the mode set.
        {
            std::lock_guard lock(frame_mutex_);
            if (frame_ready_) graphics_.swap(latest_);
            frame_ready_ = false;
        }
        renderer_.Render(*graphics_);
    }
    // Every refresh is presented, changed or not: the present's wait for the refresh is the
    // window's pace.
    presenter_->Show(renderer_);
    refreshed_at_ = machine_.clock().Now();
}

void Window::PumpEvents(const std::function<bool(const SDL_Event&)>& handle) {
    const auto take = [&](const SDL_Event& event) {
        if (event.type == SDL_MOUSEMOTION) {
            pointer_moved_ms_ = SDL_GetTicks64();
            UpdatePointer();
        }
        return handle(event);
    };
    if (BlendsNow()) {
        // The events that came during the last refresh, then the next refresh's picture.
        UpdatePointer();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (take(event)) return;
        }
        if (BlendsNow()) PresentBlended();
        return;
    }
    refreshed_at_.reset();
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
    SDL_Event event;
    const bool got = SDL_WaitEventTimeout(&event, timeout_ms);
    UpdatePointer();
    if (got) {
        if (take(event)) return;
        while (SDL_PollEvent(&event)) {
            if (take(event)) return;
        }
    }
    // The text screen anew if its blink phases have moved on.
    if (showing_text_) PresentText();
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
            if (loss_->IsLoss(event)) {
                Lose();
                dismissed = true;
                return true;
            }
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

void Window::Lose() {
    if (lost_) return;
    lost_ = true;
    constexpr char kLine[] = "velox: the window went away; the run ends here\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    machine_.RequestBreak(exit_code::kNoWindow);
}

bool Window::HandleEvent(const SDL_Event& event) {
    if (loss_->IsLoss(event)) {
        Lose();
        return true;
    }
    if (event.type == user_event_) {
        if (event.user.code == kModeChanged) {
            const int mode = pending_mode_.exchange(-1);
            if (mode >= 0) ApplyMode(mode);
        }
        if (event.user.code == kFrameReady && shown_ && !showing_text_) Present();
        if (event.user.code == kTextReady) {
            {
                std::lock_guard lock(frame_mutex_);
                text_.text = latest_text_;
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
                strokes_.Key(stroke.position, PcScanCode(stroke.position), stroke.released);
            });
            break;
        case SDL_QUIT:
            close = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                close = true;
            } else if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
                ChoosePresentation();
            } else if ((event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                       shown_) {
                Show(true);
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
    presenter_->Invalidate();
    pointer_moved_ms_ = SDL_GetTicks64();
    UpdatePointer();
}

void Window::UpdatePointer() {
    const bool show = !fullscreen_ && SDL_GetTicks64() - pointer_moved_ms_ < kPointerRest_ms;
    if (show == pointer_shown_) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    pointer_shown_ = show;
}

void Window::Present() {
    {
        std::lock_guard lock(frame_mutex_);
        if (frame_ready_) graphics_.swap(latest_);
        frame_ready_ = false;
    }
    Show(false);
}

void Window::PresentText() {
    text_.retrace = RetraceNow();
    Show(false);
}

void Window::Show(bool afresh) {
    if (lost_) return;  // nothing left to draw on
    if (afresh) {
        renderer_.Forget();
        presenter_->Invalidate();
    }
    if (BlendsNow()) return;  // the next refresh shows it
    if (renderer_.Render(showing_text_ ? text_ : *graphics_)) presenter_->Show(renderer_);
}

}  // namespace host
