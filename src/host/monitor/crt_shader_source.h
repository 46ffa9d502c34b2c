#pragma once
// The CRT model's fragment shader (crt_shader.glsl), embedded at build time.

namespace host {

// NUL-terminated GLSL ES 1.00 source.
extern const char kCrtFragmentShaderSource[];

}  // namespace host
