#pragma once
// The window drawn by a graphics processor through OpenGL ES 2, in a context that SDL creates:
// the CRT model's shader (crt_gl_program.h) where the picture area has at least 2 pixels a
// scanline, and below that the sharp picture, enlarged by the CPU and put on the screen as it
// is. Only for a window made with SDL_WINDOW_OPENGL after PrepareGlWindow.

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/monitor/crt_gl_program.h"
#include "host/monitor/crt_parameters.h"
#include "host/monitor/monitor_renderer.h"

namespace host {

// Asks SDL for an OpenGL ES 2 context in the next window it makes.
void PrepareGlWindow();

class CrtGlView {
public:
    // The view of `window`, or nullptr (and no context left behind) when its context cannot
    // be had, its shader does not build, or the CPU would be emulating the graphics processor.
    static std::unique_ptr<CrtGlView> Open(SDL_Window* window);
    ~CrtGlView();
    CrtGlView(const CrtGlView&) = delete;
    CrtGlView& operator=(const CrtGlView&) = delete;

    // Draws what `renderer` rendered last (its look the CRT model, in ARGB) into `picture`
    // of the window's drawable, black around it, and shows it at the next vertical retrace.
    void Show(MonitorRenderer& renderer, const SDL_Rect& picture);
    // Whether Show waits for the display's refresh (the swap interval was granted).
    bool SwapsAtRefresh() const { return swaps_at_refresh_; }

private:
    CrtGlView(SDL_Window* window, SDL_GLContext context);
    void DrawSharp(MonitorRenderer& renderer, const SDL_Rect& picture, int origin_y);

    SDL_Window* window_;
    SDL_GLContext context_;
    std::unique_ptr<CrtGlProgram> crt_;
    CrtParameters parameters_;
    std::vector<std::uint8_t> source_;  // the picture at its own size, RGB8
    // The sharp picture: a textured quad of the CPU's enlargement.
    GLuint sharp_program_ = 0;
    GLuint sharp_texture_ = 0;
    GLuint quad_ = 0;
    std::vector<std::uint32_t> enlarged_;
    bool swaps_at_refresh_ = false;
};

}  // namespace host
