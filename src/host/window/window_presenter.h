#pragma once
// Putting the monitor's picture on the window, in the largest 4:3 rectangle of it, centred,
// black around. With a graphics processor, SDL's renderer scales with vsync (nearest
// neighbour to the largest whole multiple, then linear to the window); without one (Xvfb,
// remote X), the CPU does the same two-stage scaling into the window's own surface and sends
// only the rows that changed, which costs far less than a software-emulated OpenGL pipeline.
// The CRT look (monitor_look.h): with a graphics processor, its shader in an OpenGL ES 2
// context (crt_gl_view.h); without one, the CPU implementation into the window's surface.

#include <SDL.h>

#include <memory>
#include <vector>

#include "host/monitor/monitor_look.h"
#include "host/monitor/monitor_renderer.h"
#include "host/window/crt_gl_view.h"

namespace host {

class WindowPresenter {
public:
    // `choice` as --monitor gave it; the window was made for OpenGL if WantsGl(choice).
    WindowPresenter(SDL_Window* window, MonitorChoice choice);
    // Whether a window for `choice` is to be made with SDL_WINDOW_OPENGL (after
    // PrepareGlWindow): a graphics processor is there to draw the CRT model.
    static bool WantsGl(MonitorChoice choice);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // The look the renderer's Enlarge is to give: the CRT model where the CPU draws it into
    // the window, else sharp (a graphics processor draws the model from Pixels()).
    MonitorLook EnlargedLook() const { return enlarged_look_; }

    // Shows what `renderer` rendered last. Its ChangedRows() must be relative to what the
    // last Show showed, unless Invalidate() came between.
    void Show(MonitorRenderer& renderer);
    // Whether Show presents at the display's refresh and waits for it (vsync): with a
    // graphics processor. The CPU's drawing into the window's surface shows at once.
    bool PresentsAtRefresh() const;
    // The window was uncovered or resized: the next Show draws it whole.
    void Invalidate() { surface_valid_ = false; }

private:
    void ShowWithRenderer(const MonitorRenderer& renderer);
    void ShowOnSurface(MonitorRenderer& renderer);

    SDL_Window* window_;
    MonitorLook enlarged_look_ = MonitorLook::Sharp;
    std::unique_ptr<CrtGlView> gl_view_;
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
