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

enum UserCode { kFrameReady = 1, kModeChanged = 2, kNudge = 3, kTextReady = 4 };

}  // namespace

Window::Window(const WindowSettings& settings, pc::Machine& machine)
    : machine_(machine), text_mode_(settings.text_mode), strokes_(machine) {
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
    window_ = SDL_CreateWindow("VELOX", place.x, place.y, place.w, place.h, flags);
    if (!window_) {
        const std::string reason = SDL_GetError();
        DisconnectDisplay();
        throw NoWindow(reason);
    }
    TakeOverXlibErrors();
    loss_.emplace(window_);
    ShowIcon(window_);
    presenter_ = std::make_unique<WindowPresenter>(window_, settings.monitor);
    // Where the CPU draws the model, two threads share it (the emulated PC's own thread is
    // idle most of a frame).
    renderer_.SetLook(presenter_->EnlargedLook(), kCrtThreads);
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

void Window::PumpEvents(const std::function<bool(const SDL_Event&)>& handle) {
    int timeout_ms = int(kEventWait_ms);
    if (showing_text_) {
        // Awake again when the cursor or the blinking characters next change.
        const std::int64_t next = (RetraceNow() / kBlinkStep_frames + 1) * kBlinkStep_frames;
        const pc::Nanoseconds left = pc::Vga::FrameStart(next) - machine_.clock().Now();
        timeout_ms = int(std::clamp<pc::Nanoseconds>(left / 1'000'000 + 1, 1, kEventWait_ms));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
        if (handle(event)) return;
        while (SDL_PollEvent(&event)) {
            if (handle(event)) return;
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
    SDL_Scancode pressed = SDL_SCANCODE_UNKNOWN;
    bool dismissed = false;
    while (!dismissed && !stop()) {
        PumpEvents([&](const SDL_Event& event) {
            if (loss_->IsLoss(event)) {
                Lose();
                dismissed = true;
                return true;
            }
            if (event.type == SDL_KEYDOWN && !event.key.repeat) pressed = event.key.keysym.scancode;
            dismissed =
                (event.type == SDL_KEYUP && event.key.keysym.scancode == pressed) ||
                event.type == SDL_QUIT ||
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
        case SDL_KEYUP: {
            const SDL_Scancode position = event.key.keysym.scancode;
            strokes_.Key(position, PcScanCode(position), event.type == SDL_KEYUP);
            break;
        }
        case SDL_QUIT:
            close = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                close = true;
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
    if (renderer_.Render(showing_text_ ? text_ : *graphics_)) presenter_->Show(renderer_);
}

}  // namespace host
