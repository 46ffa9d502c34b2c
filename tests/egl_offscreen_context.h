/*
 * Gives a test a current OpenGL ES 2 context with no window, rendering into a texture-backed
 * framebuffer of the requested size whose pixels can be read back as top-down RGB. The constructor
 * runs Open, which sets up the EGL display, config, context, texture and framebuffer in that
 * order. Open stops at the first failure, recording its message in error_ while ok_ stays false.
 * The context is left current on the constructing thread, so the GL calls in Renderer, ReadRgb and
 * the destructor act on it.
 */
#pragma once
// An OpenGL ES 2 context with no window, drawing into a framebuffer of its own: Mesa's EGL on
// the surfaceless platform, with its software renderer (llvmpipe), so that shaders can be drawn
// and read back on a machine with no GPU and no display.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

class EglOffscreenContext {
public:
    // `width` x `height` RGBA8 pixels to draw into. Check Ok() (and Error()) before use.
    EglOffscreenContext(int width, int height) : width_(width), height_(height) {
        if (const char* failure = Open()) {
            error_ = failure;
        } else {
            ok_ = true;
        }
    }
    ~EglOffscreenContext() {
        // If Open stopped before a display was obtained, there is nothing to release; if it
        // stopped before a context was made, only the display is terminated.
        if (display_ == EGL_NO_DISPLAY) return;
        if (context_ != EGL_NO_CONTEXT) {
            // The texture and framebuffer are deleted while the context is still current, before
            // it is released and destroyed.
            glDeleteFramebuffers(1, &framebuffer_);
            glDeleteTextures(1, &colour_);
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        eglTerminate(display_);
    }
    EglOffscreenContext(const EglOffscreenContext&) = delete;
    EglOffscreenContext& operator=(const EglOffscreenContext&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    std::string Renderer() const {
        const auto* name = glGetString(GL_RENDERER);
        return name ? reinterpret_cast<const char*>(name) : "";
    }

    // The framebuffer as RGB8, row 0 at the top.
    std::vector<std::uint8_t> ReadRgb() const {
        std::vector<std::uint8_t> rgba(std::size_t(width_) * std::size_t(height_) * 4);
        // Packing alignment 1 keeps rows tightly packed, matching the width*4 row stride the loop
        // below assumes for any width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<std::uint8_t> rgb(std::size_t(width_) * std::size_t(height_) * 3);
        for (int y = 0; y < height_; ++y) {
            // GL reads rows from the bottom up, so output row y comes from read row height-1-y;
            // for a height of 4, row 0 takes row 3. The alpha byte of each pixel is dropped.
            const std::uint8_t* from =
                &rgba[std::size_t(height_ - 1 - y) * std::size_t(width_) * 4];
            std::uint8_t* to = &rgb[std::size_t(y) * std::size_t(width_) * 3];
            for (int x = 0; x < width_; ++x) {
                to[3 * x] = from[4 * x];
                to[3 * x + 1] = from[4 * x + 1];
                to[3 * x + 2] = from[4 * x + 2];
            }
        }
        return rgb;
    }

private:
    // What failed, or nullptr.
    const char* Open() {
        // The software renderer, whatever devices the machine has: results do not depend on a GPU.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!get_platform_display) return "no eglGetPlatformDisplayEXT";
        display_ =
            get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
            return "no surfaceless EGL display";
        }
        const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (!eglChooseConfig(display_, config_attributes, &config, 1, &configs) || configs < 1) {
            return "no OpenGL ES 2 config";
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return "cannot bind OpenGL ES";
        const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, context_attributes);
        if (context_ == EGL_NO_CONTEXT) return "no OpenGL ES 2 context";
        // With no surface, drawing has to go to the framebuffer object made below. That
        // framebuffer is left bound, so later draws and ReadRgb use it.
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            return "cannot make the context current without a surface";
        }
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        // A null data pointer allocates the texture's storage without filling it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return "framebuffer incomplete";
        }
        return nullptr;
    }

    int width_;
    int height_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    bool ok_ = false;
    std::string error_;
};
