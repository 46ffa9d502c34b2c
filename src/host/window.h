#pragma once
// The SDL2 window that plays the VGA monitor. The program runs on its own thread; this
// object lives on the main thread, which owns the window, pumps its events, turns keys into
// keyboard interrupts and presents the latest frame the adapter scanned out, with vsync.
// The program's pace comes from the emulated retrace alone, never from the monitor's rate.
// In text mode (when the window is the whole monitor) it draws the text screen itself, at
// the blink phases of the emulated retrace.

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/dac_colour.h"
#include "host/sdl_devices.h"
#include "host/sharp_scaler.h"
#include "host/text_renderer.h"
#include "host/window_keys.h"
#include "pc/machine.h"
#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {

class Window final : public Screen {
public:
    // Returns a one-line reason when no window can be opened (no display).
    static std::optional<std::string> ProbeDisplay();

    Window(const WindowSettings& settings, pc::Machine& machine);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Run(const std::function<bool()>& finished) override;
    void HoldUntilDismissed(const std::function<bool()>& stop) override;
    void Nudge() override;

    // pc::Display, called on the program's thread.
    void ModeSet(std::uint8_t mode) override;
    void Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) override;
    void ShowText(const pc::TextScreen& screen) override;

private:
    // A picture on its way to the window: 320 x 200 graphics or 720 x 400 text.
    struct Picture {
        int width = pc::kScreenWidth;
        int height = pc::kScreenHeight;
        std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(pc::kVideoMemorySize);
    };

    // Returns true when a key was pressed or the window was asked to close.
    bool HandleEvent(const SDL_Event& event);
    // Waits for events up to the next blink change of the text screen (or a while).
    void PumpEvents(const std::function<bool(const SDL_Event&)>& handle);
    void Present();
    void PresentText();
    void Show(Picture& picture);
    void PresentWithRenderer();
    void PresentOnSurface(const Picture& picture);
    bool RendererIsSoftware() const;
    void SendScancode(SDL_Scancode code, bool released);
    // A key event passed through the window's own keys: what is left goes to `send`.
    void TakeKey(const SDL_KeyboardEvent& key, const std::function<void(const KeyStroke&)>& send);
    void ToggleFullscreen();
    // Shows or hides the pointer as the mode and the time since it last moved say.
    void UpdatePointer();
    void ApplyMode(int mode);
    void ShowWindow();
    std::int64_t RetraceNow();

    pc::Machine& machine_;
    const bool text_mode_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;  // the picture as scanned out or drawn
    int screen_width_ = 0;
    int screen_height_ = 0;
    SDL_Texture* sharp_ = nullptr;  // whole-multiple enlargement, nearest neighbour
    int sharp_width_ = 0;
    int sharp_height_ = 0;
    // Without a graphics processor the CPU scales straight into the window's own surface,
    // which costs far less than a software-emulated OpenGL pipeline.
    bool cpu_scaling_ = false;
    SharpScaler scaler_;
    // The frame on show; with the CPU scaling, also what the window surface holds while
    // surface_valid_, so that only rows that changed are scaled and sent.
    Picture shown_frame_;
    Picture next_frame_;
    bool surface_valid_ = false;
    SDL_Surface* last_surface_ = nullptr;
    Uint32 user_event_ = 0;

    // The program's thread converts each frame into scanned_, then hands it over as latest_.
    std::vector<std::uint32_t> scanned_ = std::vector<std::uint32_t>(pc::kVideoMemorySize);
    std::mutex frame_mutex_;
    std::vector<std::uint32_t> latest_ = std::vector<std::uint32_t>(pc::kVideoMemorySize);
    bool frame_ready_ = false;
    // The text screen as the program last left it (guarded by frame_mutex_), and the one the
    // window draws from.
    pc::TextScreen latest_text_;
    bool text_ready_ = false;
    pc::TextScreen shown_text_;
    std::vector<std::uint8_t> text_pixels_ = std::vector<std::uint8_t>(kTextPixels);
    bool showing_text_ = false;
    std::int64_t text_drawn_at_ = -1;  // the retrace whose blink phases are on show
    std::atomic<int> pending_mode_{-1};
    bool shown_ = false;
    SDL_Scancode struck_ = SDL_SCANCODE_UNKNOWN;  // the key that answered a key wait, still down
    WindowKeys keys_;
    bool fullscreen_ = false;
    // Opened fullscreen, the window has no windowed size of its own yet.
    std::optional<SDL_Rect> windowed_place_;
    bool pointer_shown_ = true;
    Uint64 pointer_moved_ms_ = 0;
};

}  // namespace host
