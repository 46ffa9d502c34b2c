#pragma once
// The CRT shader (crt_shader.glsl) as OpenGL ES 2 programs (one for each level, built when
// first drawn), the same under SDL's GL context,
// an EGL context off screen and WebGL. It needs the context current on the calling thread for
// its whole life. Draw takes the frame as the CPU implementation does, computes the frame's
// glow on the CPU (a few thousand cells) and draws the picture area.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/monitor/crt_glow.h"
#include "host/monitor/crt_parameters.h"

namespace host {

class CrtGlProgram {
public:
    // Compiles and links the full model; throws std::runtime_error with the compiler's log if
    // that fails (Draw throws so for the double-scan look's program).
    CrtGlProgram();
    ~CrtGlProgram();
    CrtGlProgram(const CrtGlProgram&) = delete;
    CrtGlProgram& operator=(const CrtGlProgram&) = delete;

    // Draws `source` (parameters.source_height rows of source_width RGB8 pixels, `source_pitch`
    // bytes apart) at parameters.level (kDoubleScan or kFull; throws std::logic_error at kSharp)
    // into the current framebuffer, the picture's lower-left corner at window pixel
    // (origin_x, origin_y).
    void Draw(const CrtParameters& parameters, const std::uint8_t* source, std::size_t source_pitch,
              int origin_x, int origin_y);

private:
    GLuint Program(CrtLevel level);

    GLuint full_program_ = 0;
    GLuint double_scan_program_ = 0;
    GLuint source_texture_ = 0;
    GLuint glow_texture_ = 0;
    GLuint quad_ = 0;
    int texture_width_ = 0;
    int texture_height_ = 0;
    int glow_width_ = 0;
    int glow_height_ = 0;
    CrtGlow glow_;
    std::vector<std::uint8_t> packed_;
};

}  // namespace host
