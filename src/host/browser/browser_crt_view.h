#pragma once
// The CRT look on the page: the monitor's shader (crt_gl_program.h) drawing into a canvas of
// its own through WebGL 1. A canvas holds one kind of context for its whole life, so the page
// keeps this canvas beside its sharp one (a 2D canvas) and shows one of the two. The model's
// level (crt_level.h) follows the canvas's drawing buffer, which the page makes as large as the
// device pixels it covers; where that gives fewer than 2 pixels a scanline the page shows its
// sharp canvas instead.

#include <emscripten/html5_webgl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/monitor/crt_gl_program.h"
#include "host/monitor/crt_level.h"
#include "host/monitor/crt_parameters.h"

namespace host {

class BrowserCrtView {
public:
    // A WebGL 1 context on the canvas that the CSS selector `canvas` names, with the shader's
    // program built in it; nullptr where the browser gives no WebGL there or the shader does not
    // build (the page then stays sharp).
    static std::unique_ptr<BrowserCrtView> Open(const char* canvas);
    ~BrowserCrtView();
    BrowserCrtView(const BrowserCrtView&) = delete;
    BrowserCrtView& operator=(const BrowserCrtView&) = delete;

    // Draws `pixels` (width x height, RGBA bytes row by row) through the model over the whole
    // drawing buffer, which is output_width x output_height. Returns the level drawn; at
    // CrtLevel::kSharp it draws nothing.
    CrtLevel Draw(const std::uint8_t* pixels, int width, int height, int output_width,
                  int output_height);

private:
    explicit BrowserCrtView(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) : context_(context) {}

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    std::unique_ptr<CrtGlProgram> program_;
    CrtParameters parameters_;
    std::vector<std::uint8_t> source_;  // the picture as the shader takes it, RGB8
};

}  // namespace host
