/*
 * Owns a WebGL 1 context and the CRT shader program built in it. Open makes both; Draw repacks
 * each RGBA frame as RGB, rebuilds parameters only when a size changes, and draws with the context
 * current. The destructor frees the program while its context is current, then frees the context.
 */
#include "host/browser/browser_crt_view.h"

#include <exception>

namespace host {

std::unique_ptr<BrowserCrtView> BrowserCrtView::Open(const char* canvas) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // The model draws every pixel of the buffer and blends nothing.
    attributes.alpha = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    // The shader needs no extension; none is turned on behind its back.
    attributes.enableExtensionsByDefault = false;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(canvas, &attributes);
    // A handle of zero or below means no context was made.
    if (context <= 0) return nullptr;
    // Once the view owns the handle, any later failure destroys the context through the
    // destructor.
    std::unique_ptr<BrowserCrtView> view(new BrowserCrtView(context));
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) return nullptr;
    // A program that fails to build throws; the view is dropped and nullptr returned.
    try {
        view->program_ = std::make_unique<CrtGlProgram>();
    } catch (const std::exception&) {
        return nullptr;
    }
    return view;
}

BrowserCrtView::~BrowserCrtView() {
    if (program_) {
        emscripten_webgl_make_context_current(context_);
        program_.reset();  // its objects go while the context is current
    }
    emscripten_webgl_destroy_context(context_);
}

CrtLevel BrowserCrtView::Draw(const std::uint8_t* pixels, int width, int height, int output_width,
                              int output_height) {
    const CrtLevel level = ChooseCrtLevel(output_height);
    // At kSharp it returns before touching the buffer or the context.
    if (level == CrtLevel::kSharp) return level;
    if (parameters_.source_width != width || parameters_.source_height != height ||
        parameters_.output_width != output_width || parameters_.output_height != output_height) {
        parameters_ = MakeCrtParameters(width, height, output_width, output_height);
    }
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // Drops each alpha byte: 320 x 200 is 64,000 pixels, so 256,000 bytes in become 192,000 here.
    source_.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        source_[3 * i] = pixels[4 * i];
        source_[3 * i + 1] = pixels[4 * i + 1];
        source_[3 * i + 2] = pixels[4 * i + 2];
    }
    emscripten_webgl_make_context_current(context_);
    program_->Draw(parameters_, source_.data(), std::size_t(width) * 3, 0, 0);
    return level;
}

}  // namespace host
