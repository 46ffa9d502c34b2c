/*
 * Puts the monitor's picture on an OpenGL ES 2 window. Open creates the context, turns down a
 * CPU-emulated renderer, and builds two programs: the CRT program and a small one that draws a
 * texture on a quad. It also asks for a swap interval of one. Each Show clears the drawable to
 * black, turns the picture's top-left rectangle into GL's bottom-up rows, and picks one of two
 * paths by the picture's height. DrawSharp uploads the CPU's enlargement as a texture; the CRT
 * path feeds the CRT program the source pixels repacked as RGB8. Every GL call relies on the
 * view's context being current, and the destructor deletes that context last.
 */
#include "host/window/crt_gl_view.h"

#include <cstring>
#include <exception>

#include "host/monitor/crt_level.h"

namespace host {

namespace {

// Maps the quad's corners in clip space, -1..1, to texture coordinates 0..1. The top-left corner
// (-1, 1) gets (0, 0), the first pixel uploaded.
constexpr const char* kSharpVertexShader = R"(
attribute vec2 a_position;
varying vec2 v_texture;
void main() {
    // The texture's first row is the picture's top.
    v_texture = vec2(a_position.x + 1.0, 1.0 - a_position.y) * 0.5;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

constexpr const char* kSharpFragmentShader = R"(
precision mediump float;
uniform sampler2D u_picture;
varying vec2 v_texture;
void main() { gl_FragColor = texture2D(u_picture, v_texture); }
)";

// A triangle strip that covers clip space: bottom left, bottom right, top left, top right.
// LinkSharpProgram binds it to attribute 0.
constexpr GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};

// Gives 0, after deleting the shader, when it does not compile; the log is not read.
GLuint CompileShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The program that shows a texture as it is; 0 if it does not build.
GLuint LinkSharpProgram() {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kSharpVertexShader);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kSharpFragmentShader);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Bound before the link, so that the position is at location 0, the index DrawSharp
        // enables.
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // Deleting the shaders once linking is done is allowed either way: an attached shader lives on
    // until its program is deleted.
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return program;
}

// A missing renderer string counts as software, so Open gives up rather than draw on an unknown
// renderer.
bool GlIsSoftware() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return true;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software", "SwiftShader"}) {
        if (std::strstr(name, software)) return true;
    }
    return false;
}

}  // namespace

void PrepareGlWindow() {
    // These attributes shape only contexts created later, hence the call before the window and its
    // context are made.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

std::unique_ptr<CrtGlView> CrtGlView::Open(SDL_Window* window) {
    // Creating the context also makes it current, which glGetString and the constructor's GL calls
    // need.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return nullptr;
    if (GlIsSoftware()) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    // From here the view owns the context: each early return lets the destructor delete it with
    // the GL objects made so far.
    std::unique_ptr<CrtGlView> view(new CrtGlView(window, context));
    try {
        view->crt_ = std::make_unique<CrtGlProgram>();
    } catch (const std::exception&) {
        return nullptr;
    }
    view->sharp_program_ = LinkSharpProgram();
    if (!view->sharp_program_) return nullptr;
    // Drawn at the display's refresh, as the SDL renderer draws the sharp picture.
    view->swaps_at_refresh_ = SDL_GL_SetSwapInterval(1) == 0;
    return view;
}

CrtGlView::CrtGlView(SDL_Window* window, SDL_GLContext context)
    : window_(window), context_(context) {
    glGenBuffers(1, &quad_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glGenTextures(1, &sharp_texture_);
    glBindTexture(GL_TEXTURE_2D, sharp_texture_);
    // Nearest filtering and edge clamping: the texture is the picture's own on-screen size, and
    // OpenGL ES 2 accepts non-power-of-two textures only when they clamp and have no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

CrtGlView::~CrtGlView() {
    crt_.reset();  // its objects go while the context is current
    if (sharp_program_) glDeleteProgram(sharp_program_);
    glDeleteTextures(1, &sharp_texture_);
    glDeleteBuffers(1, &quad_);
    SDL_GL_DeleteContext(context_);
}

void CrtGlView::Show(MonitorRenderer& renderer, const SDL_Rect& picture) {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    // The whole drawable is cleared, so everything outside `picture` stays black.
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // OpenGL counts rows from the bottom.
    const int origin_y = height - picture.y - picture.h;
    // For an 800-high drawable and a picture at y 20, 760 high, origin_y is 800 - 20 - 760 = 20.
    // An empty picture draws nothing but is still swapped, as black.
    if (picture.w > 0 && picture.h > 0) {
        if (ChooseCrtLevel(picture.h) == CrtLevel::kSharp) {
            DrawSharp(renderer, picture, origin_y);
        } else {
            const int source_width = renderer.Width();
            const int source_height = renderer.Height();
            // The CRT parameters are rebuilt only when one of the four sizes differs from the last
            // build.
            if (parameters_.source_width != source_width ||
                parameters_.source_height != source_height ||
                parameters_.output_width != picture.w || parameters_.output_height != picture.h) {
                parameters_ = MakeCrtParameters(source_width, source_height, picture.w, picture.h);
            }
            const auto pixels = renderer.Pixels();
            // Each 0xAARRGGBB pixel becomes the bytes R, G, B, alpha dropped, so a row is
            // source_width * 3 bytes; 0xFF102030 gives 10 20 30.
            source_.resize(pixels.size() * 3);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                source_[3 * i] = std::uint8_t(pixels[i] >> 16);
                source_[3 * i + 1] = std::uint8_t(pixels[i] >> 8);
                source_[3 * i + 2] = std::uint8_t(pixels[i]);
            }
            crt_->Draw(parameters_, source_.data(), std::size_t(source_width) * 3, picture.x,
                       origin_y);
        }
    }
    // With the swap interval granted, this swap waits for the refresh.
    SDL_GL_SwapWindow(window_);
}

void CrtGlView::DrawSharp(MonitorRenderer& renderer, const SDL_Rect& picture, int origin_y) {
    enlarged_.resize(std::size_t(picture.w) * std::size_t(picture.h));
    renderer.Enlarge(enlarged_.data(), picture.w, picture.w, picture.h, false);
    // 0xAARRGGBB to the bytes R, G, B, A that GL_RGBA reads.
    for (std::uint32_t& pixel : enlarged_) {
        // The bytes are written in memory order, so the result does not depend on the host's byte
        // order; 0xFF102030 becomes 10 20 30 FF.
        const std::uint8_t bytes[4] = {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8),
                                       std::uint8_t(pixel), 0xFF};
        std::memcpy(&pixel, bytes, 4);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sharp_texture_);
    // A row of 4-byte pixels is always a multiple of 4 bytes, so no padding is assumed between
    // rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.w, picture.h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 enlarged_.data());
    glUseProgram(sharp_program_);
    // Unit 0 is the unit the texture was bound on above.
    glUniform1i(glGetUniformLocation(sharp_program_, "u_picture"), 0);
    // The viewport alone places and sizes the quad, so the clip-space quad fills just the picture.
    glViewport(picture.x, origin_y, picture.w, picture.h);
    glBindBuffer(GL_ARRAY_BUFFER, quad_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
}

}  // namespace host
