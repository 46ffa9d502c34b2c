#pragma once
// The SDL2 window that plays the VGA monitor. The program runs on its own thread; this
// object lives on the main thread, which owns the window, pumps its events, turns keys into
// keyboard interrupts and presents the latest frame the adapter scanned out, with vsync.
// The program's pace comes from the emulated retrace alone, never from the monitor's rate.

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
#include "pc/machine.h"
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
    void Nudge() override;

    // pc::Display, called on the program's thread.
    void ModeSet(std::uint8_t mode) override;
    void Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) override;

private:
    void HandleEvent(const SDL_Event& event);
    void Present();
    void PresentWithRenderer();
    void PresentOnSurface(const std::vector<std::uint32_t>& frame);
    bool RendererIsSoftware() const;
    void SendScancode(SDL_Scancode code, bool released);
    void ApplyMode(int mode);

    pc::Machine& machine_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;   // 320 x 200, the frame as scanned out
    SDL_Texture* sharp_ = nullptr;    // whole-multiple enlargement, nearest neighbour
    int sharp_factor_ = 0;
    // Without a graphics processor the CPU scales straight into the window's own surface,
    // which costs far less than a software-emulated OpenGL pipeline.
    bool cpu_scaling_ = false;
    SharpScaler scaler_;
    // The frame on show; with the CPU scaling, also what the window surface holds while
    // surface_valid_, so that only rows that changed are scaled and sent.
    std::vector<std::uint32_t> shown_frame_ = std::vector<std::uint32_t>(pc::kVideoMemorySize);
    std::vector<std::uint32_t> next_frame_ = std::vector<std::uint32_t>(pc::kVideoMemorySize);
    bool surface_valid_ = false;
    SDL_Surface* last_surface_ = nullptr;
    Uint32 user_event_ = 0;

    // The program's thread converts each frame into scanned_, then hands it over as latest_.
    std::vector<std::uint32_t> scanned_ = std::vector<std::uint32_t>(pc::kVideoMemorySize);
    std::mutex frame_mutex_;
    std::vector<std::uint32_t> latest_ = std::vector<std::uint32_t>(pc::kVideoMemorySize);
    bool frame_ready_ = false;
    std::atomic<int> pending_mode_{-1};
    bool shown_ = false;
};

}  // namespace host
