/*
 * Draws the CRT look with OpenGL ES 2 as one quad over the viewport, whose fragment shader samples
 * the source picture on texture unit 0 and a glow grid on unit 1. The constructor links the full
 * program and makes the quad buffer and both textures. A second program is linked the first time a
 * level other than kFull is drawn; it is the same shader source with the double-scan definition
 * put before it. Each Draw repacks the rows if it must, uploads the textures, sets every uniform
 * from the parameters and draws at the given origin. Construction, each Draw and destruction all
 * need a current GL context.
 */
#include "host/monitor/crt_gl_program.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "host/monitor/crt_shader_source.h"

namespace host {

namespace {

// A quad over the viewport; the fragment shader finds its pixel from gl_FragCoord.
constexpr const char* kQuadVertexShader = R"(
attribute vec2 a_position;
void main() { gl_Position = vec4(a_position, 0.0, 1.0); }
)";

// Four corners in clip space, (-1,-1), (1,-1), (-1,1) and (1,1), which make two triangles when
// drawn as a strip.
constexpr GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};

// Compiles `count` source strings joined together; on failure the shader is deleted and its log,
// at most 2047 characters, goes into the exception.
GLuint Compile(GLenum kind, const char* const* parts, GLsizei count) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, count, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("CRT shader does not compile: ") + log);
    }
    return shader;
}

// The caller chooses the filter; clamping keeps samples at the border from wrapping round to the
// opposite edge.
GLuint MakeTexture(GLint filter) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Uploads tightly packed RGB8 rows; the texture is reallocated only when its size changes.
void Upload(GLuint texture, const std::uint8_t* pixels, int width, int height, int& known_width,
            int& known_height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // RGB rows are generally not 4-byte aligned, e.g. a 321-pixel row is 963 bytes, so the unpack
    // alignment is set to 1.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // glTexImage2D allocates storage; a frame of the same size only replaces the contents.
    if (width != known_width || height != known_height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
        known_width = width;
        known_height = height;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    }
}

// The program of the fragment shader's source after `definitions`; throws with the log.
GLuint Link(const char* definitions) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, &kQuadVertexShader, 1);
    const char* fragment_parts[] = {definitions, kCrtFragmentShaderSource};
    GLuint fragment = 0;
    try {
        // If the fragment shader fails, the vertex shader already made is deleted before the
        // exception goes on.
        fragment = Compile(GL_FRAGMENT_SHADER, fragment_parts, 2);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // The quad's corners always at attribute 0.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    // Attached shaders are only flagged here; GL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw std::runtime_error(std::string("CRT shader does not link: ") + log);
    }
    return program;
}

}  // namespace

CrtGlProgram::CrtGlProgram() {
    // An empty definition leaves the full shader unchanged.
    full_program_ = Link("");
    glGenBuffers(1, &quad_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    // Nearest filtering for the source, so each pixel is read as it is; linear for the glow, so
    // the coarse grid is interpolated between its cells.
    source_texture_ = MakeTexture(GL_NEAREST);
    glow_texture_ = MakeTexture(GL_LINEAR);
}

CrtGlProgram::~CrtGlProgram() {
    glDeleteTextures(1, &source_texture_);
    glDeleteTextures(1, &glow_texture_);
    glDeleteBuffers(1, &quad_);
    glDeleteProgram(full_program_);
    // The double-scan program exists only if a level other than kFull was drawn.
    if (double_scan_program_) glDeleteProgram(double_scan_program_);
}

// kFull uses the program made at construction; every other level shares the double-scan program,
// which is linked on first use and then kept.
GLuint CrtGlProgram::Program(CrtLevel level) {
    if (level == CrtLevel::kFull) return full_program_;
    // A link failure here makes Draw throw.
    if (!double_scan_program_) double_scan_program_ = Link(kCrtDoubleScanDefinition);
    return double_scan_program_;
}

void CrtGlProgram::Draw(const CrtParameters& p, const std::uint8_t* source,
                        std::size_t source_pitch, int origin_x, int origin_y) {
    if (p.level == CrtLevel::kSharp) {
        throw std::logic_error("CRT shader: this output size shows the sharp picture");
    }
    const std::size_t row_bytes = std::size_t(p.source_width) * 3;
    const std::uint8_t* pixels = source;
    // A pitch of exactly width x 3 is uploaded directly; any other pitch is copied row by row into
    // packed_, which is reused. E.g. width 320 with pitch 1024 copies 960 bytes of each row.
    if (source_pitch != row_bytes) {  // OpenGL ES 2 reads tightly packed rows only
        packed_.resize(row_bytes * std::size_t(p.source_height));
        for (int y = 0; y < p.source_height; ++y) {
            std::memcpy(&packed_[std::size_t(y) * row_bytes],
                        source + std::size_t(y) * source_pitch, row_bytes);
        }
        pixels = packed_.data();
    }
    glActiveTexture(GL_TEXTURE0);
    Upload(source_texture_, pixels, p.source_width, p.source_height, texture_width_,
           texture_height_);
    glActiveTexture(GL_TEXTURE1);
    // Only kFull computes and uploads a glow; other levels only bind the existing glow texture to
    // unit 1, without refreshing it.
    if (p.level == CrtLevel::kFull) {
        glow_.Configure(p);
        // The glow reads the original `source` with its own pitch, not the packed copy.
        glow_.Compute(source, source_pitch);
        Upload(glow_texture_, glow_.Cells().data(), glow_.Columns(), glow_.Rows(), glow_width_,
               glow_height_);
    } else {
        glBindTexture(GL_TEXTURE_2D, glow_texture_);
    }

    const GLuint program = Program(p.level);
    // Locations are looked up by name on every Draw; a name the program lacks gives -1, which the
    // glUniform calls ignore.
    auto uniform = [program](const char* name) { return glGetUniformLocation(program, name); };
    glUseProgram(program);
    glUniform1i(uniform("u_source"), 0);
    glUniform1i(uniform("u_glow"), 1);
    glUniform2f(uniform("u_source_size"), float(p.source_width), float(p.source_height));
    glUniform2f(uniform("u_output_size"), float(p.output_width), float(p.output_height));
    glUniform2f(uniform("u_output_origin"), float(origin_x), float(origin_y));
    glUniform1f(uniform("u_scanlines_per_row"), float(p.scanlines_per_source_row));
    glUniform1f(uniform("u_crt_gamma"), p.crt_gamma);
    glUniform2f(uniform("u_spot_sigma"), p.spot_sigma_dark_scanlines,
                p.spot_sigma_bright_scanlines);
    glUniform1f(uniform("u_edge_sigma"), p.edge_sigma_source_pixels);
    glUniform1f(uniform("u_glow_share"), p.glow_share);
    // The mask geometry is packed into one vec4: triad width, row height, row shift, and 1 or 0
    // for on or off.
    glUniform4f(uniform("u_mask"), float(p.mask_triad_pixels), float(p.mask_row_pixels),
                float(p.mask_row_shift_pixels), p.mask ? 1.0f : 0.0f);
    glUniform1f(uniform("u_mask_dim"), p.mask_dim);
    glUniform3f(uniform("u_mask_gain"), p.mask_gain[0], p.mask_gain[1], p.mask_gain[2]);
    // OpenGL ES 2 takes matrices column by column only.
    GLfloat columns[9];
    // phosphor_to_srgb is row-major, so element (r, c) goes to columns[c*3+r]; e.g. row 0, column
    // 1, at source index 1, lands at index 3.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) columns[c * 3 + r] = p.phosphor_to_srgb[std::size_t(r * 3 + c)];
    }
    glUniformMatrix3fv(uniform("u_phosphor_to_srgb"), 1, GL_FALSE, columns);
    glUniform2f(uniform("u_double_scan_gain"), p.double_scan_bright_gain, p.double_scan_dim_gain);

    // GL counts window coordinates from the bottom left, so the origin places the output rectangle
    // from there.
    glViewport(origin_x, origin_y, p.output_width, p.output_height);
    glBindBuffer(GL_ARRAY_BUFFER, quad_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    // Ends with unit 0 active, undoing the switch to unit 1 made for the glow.
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace host
