#pragma once
// The CRT model's fragment shader (crt_shader.glsl), embedded at build time.

namespace host {

// NUL-terminated GLSL ES 1.00 source: the full model as it stands, the double-scan look with
// kCrtDoubleScanDefinition put before it.
extern const char kCrtFragmentShaderSource[];
inline constexpr const char* kCrtDoubleScanDefinition = "#define CRT_DOUBLE_SCAN\n";

}  // namespace host
