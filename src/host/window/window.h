#pragma once
// The SDL2 window that plays the VGA monitor. The program runs on its own thread; this
// object lives on the main thread, which owns the window, pumps its events, turns keys into
// keyboard interrupts and presents the latest picture the adapter scanned out
// (window_presenter.h). The program's pace comes from the emulated retrace alone, never from
// the monitor's rate. In text mode (when the window is the whole monitor) it shows the text
// screen as well, at the blink phases of the emulated retrace. With `--present blend` on a
// display at another rate than the retraces, presenting at its refresh, the graphics screen
// is shown at each refresh instead, as the blend of the retraces over the refresh interval
// just ended (monitor/refresh_blend.h, refresh_pacing.h); the text screens, whose only motion
// is the blink, are shown as they are.

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/keyboard/key_strokes.h"
#include "host/modules/sdl_devices.h"
#include "host/monitor/monitor_picture.h"
#include "host/monitor/monitor_renderer.h"
#include "host/monitor/refresh_blend.h"
#include "host/window/refresh_pacing.h"
#include "host/window/window_keys.h"
#include "host/window/window_loss.h"
#include "host/window/window_presenter.h"
#include "pc/machine.h"
#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {

class Window final : public Screen {
public:
    Window(const WindowSettings& settings, pc::Machine& machine);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Run(const std::function<bool()>& finished) override;
    void HoldUntilDismissed(const std::function<bool()>& stop) override;
    void Nudge() override;
    bool Lost() const override { return lost_; }

    // pc::Display, called on the program's thread.
    void ModeSet(std::uint8_t mode) override;
    void Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) override;
    void ShowText(const pc::TextScreen& screen) override;

private:
    // Returns true when a key was pressed or the window was asked to close.
    bool HandleEvent(const SDL_Event& event);
    // The window is gone (destroyed by another client): the run ends as with the display
    // lost, but in order, with every output finished.
    void Lose();
    // Waits for events up to the next blink change of the text screen (or a while).
    void PumpEvents(const std::function<bool(const SDL_Event&)>& handle);
    void Post(int code);
    void Present();
    void PresentText();
    void Show(bool afresh);
    // A key event passed through the window's own keys: what is left goes to `send`.
    void TakeKey(const SDL_KeyboardEvent& key, const std::function<void(const KeyStroke&)>& send);
    void ToggleFullscreen();
    // Shows or hides the pointer as the mode and the time since it last moved say.
    void UpdatePointer();
    void ApplyMode(int mode);
    void ShowWindow();
    std::int64_t RetraceNow();
    // Whether the window blends, from --present, the display's refresh rate and the
    // presenter: asked again when the window moves to another display.
    void ChoosePresentation();
    // Whether the refreshes set the pace now: blending, with the graphics screen on show.
    bool BlendsNow() const;
    // At a refresh: the blend over the refresh interval just ended, presented at the next.
    void PresentBlended();

    pc::Machine& machine_;
    const bool text_mode_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowPresenter> presenter_;
    Uint32 user_event_ = 0;

    // The hand-over: the program's thread copies each retrace's screen into scanned_, then
    // swaps it in as latest_; the window takes it from there.
    std::unique_ptr<MonitorPicture> scanned_ = std::make_unique<MonitorPicture>();
    std::mutex frame_mutex_;
    std::unique_ptr<MonitorPicture> latest_ = std::make_unique<MonitorPicture>();
    bool frame_ready_ = false;
    // The text screen as the program last left it (guarded by frame_mutex_).
    pc::TextScreen latest_text_;
    bool text_ready_ = false;

    // The window's thread: what is on show.
    std::unique_ptr<MonitorPicture> graphics_ = std::make_unique<MonitorPicture>();
    MonitorPicture text_;
    MonitorRenderer renderer_;
    bool showing_text_ = false;
    std::atomic<int> pending_mode_{-1};
    bool shown_ = false;
    std::optional<WindowLoss> loss_;
    bool lost_ = false;
    KeyStrokes strokes_;
    WindowKeys keys_;
    bool fullscreen_ = false;
    // Opened fullscreen, the window has no windowed size of its own yet.
    std::optional<SDL_Rect> windowed_place_;
    bool pointer_shown_ = true;
    Uint64 pointer_moved_ms_ = 0;

    // --present blend. The program's thread gives every retrace's picture to blend_ while
    // blending_ is on; the window's thread blends them at each refresh.
    const PresentChoice present_;
    std::atomic<bool> blending_{false};
    std::vector<std::uint32_t> scanned_pixels_;  // the program's thread's
    std::mutex blend_mutex_;
    RefreshBlend blend_;                           // guarded by blend_mutex_
    std::optional<RefreshPacing> pacing_;          // while blending
    std::optional<pc::Nanoseconds> refreshed_at_;  // when the last blended present returned
    std::vector<std::uint32_t> blended_;
};

}  // namespace host
