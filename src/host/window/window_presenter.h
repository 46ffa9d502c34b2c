#pragma once
// Putting the monitor's picture on the window, in the largest 4:3 rectangle of it, centred,
// black around. With a graphics processor, SDL's renderer scales with vsync (nearest
// neighbour to the largest whole multiple, then linear to the window); without one (Xvfb,
// remote X), the CPU does the same two-stage scaling into the window's own surface and sends
// only the rows that changed, which costs far less than a software-emulated OpenGL pipeline.

#include <SDL.h>

#include <vector>

#include "host/monitor/monitor_renderer.h"

namespace host {

class WindowPresenter {
public:
    explicit WindowPresenter(SDL_Window* window);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Shows what `renderer` rendered last. Its ChangedRows() must be relative to what the
    // last Show showed, unless Invalidate() came between.
    void Show(MonitorRenderer& renderer);
    // The window was uncovered or resized: the next Show draws it whole.
    void Invalidate() { surface_valid_ = false; }

private:
    void ShowWithRenderer(const MonitorRenderer& renderer);
    void ShowOnSurface(MonitorRenderer& renderer);

    SDL_Window* window_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;  // the picture at its own size
    int screen_width_ = 0;
    int screen_height_ = 0;
    SDL_Texture* sharp_ = nullptr;  // whole-multiple enlargement, nearest neighbour
    int sharp_width_ = 0;
    int sharp_height_ = 0;
    bool cpu_scaling_ = false;
    // With the CPU scaling: whether the surface holds the picture last shown, at this size.
    bool surface_valid_ = false;
    SDL_Surface* last_surface_ = nullptr;
    int last_width_ = 0;
    int last_height_ = 0;
    std::vector<std::uint32_t> converted_;  // for a surface that is not ARGB
};

}  // namespace host
