/*
 * Puts the renderer's finished picture into the window, by a path chosen once at construction: a
 * GL view for the CRT look on a graphics processor, an accelerated SDL renderer for the sharp
 * look, or else the window's own surface written by the CPU. Each path centres the picture with
 * black around it. Once a full picture is known to be on the surface, the surface path redraws
 * only the rows that changed.
 */
#include "host/window/window_presenter.h"

#include <algorithm>

#include "host/window/display_setup.h"

namespace host {

namespace {

// The largest 4:3 rectangle in a width x height area, centred.
SDL_Rect PictureRect(int width, int height) {
    // Width decides first, and height decides if that overflows. With 4:3, a 1920x1080 area gives
    // 1920x1440, which is too tall, so the result is 1440x1080 at x 240. Integer division can
    // leave it a pixel short.
    SDL_Rect target{0, 0, width, width * kAspectHeight / kAspectWidth};
    if (target.h > height) target = {0, 0, height * kAspectWidth / kAspectHeight, height};
    target.x = (width - target.w) / 2;
    target.y = (height - target.h) / 2;
    return target;
}

}  // namespace

bool WindowPresenter::WantsGl(MonitorChoice choice) {
    return GraphicsProcessorPresent() && ResolveMonitorLook(choice, true) == MonitorLook::Crt;
}

WindowPresenter::WindowPresenter(SDL_Window* window, MonitorChoice choice) : window_(window) {
    if (WantsGl(choice)) {
        gl_view_ = CrtGlView::Open(window_);
        // A GL view that fails to open falls through to the non-GL choices below.
        if (gl_view_) return;
    }
    // No shader draws the model: auto is sharp, crt is drawn by the CPU.
    enlarged_look_ = ResolveMonitorLook(choice, false);
    if (enlarged_look_ == MonitorLook::Sharp && GraphicsProcessorPresent()) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    // A renderer that turns out to be software-backed is discarded too, so the sharp look also
    // ends up on the CPU surface path.
    if (!renderer_ || RendererIsSoftware(renderer_)) {
        // The window's own surface, filled by the CPU, shown with shared memory: no
        // rendering pipeline behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        cpu_scaling_ = true;
    }
}

WindowPresenter::~WindowPresenter() {
    gl_view_.reset();
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (screen_) SDL_DestroyTexture(screen_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

bool WindowPresenter::PresentsAtRefresh() const {
    // Reports whether a present waits for the display's refresh. The surface path has no renderer,
    // so it never counts.
    if (gl_view_) return gl_view_->SwapsAtRefresh();
    SDL_RendererInfo info{};
    return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

void WindowPresenter::Show(MonitorRenderer& renderer) {
    if (gl_view_) {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        gl_view_->Show(renderer, PictureRect(width, height));
    } else if (cpu_scaling_) {
        ShowOnSurface(renderer);
    } else {
        ShowWithRenderer(renderer);
    }
}

void WindowPresenter::ShowOnSurface(MonitorRenderer& renderer) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const SDL_Rect target = surface ? PictureRect(surface->w, surface->h) : SDL_Rect{};
    // If the surface is missing, not 32-bit, or the target is empty, nothing is drawn. Marking the
    // surface invalid forces a full redraw with borders the next time.
    if (!surface || surface->format->BytesPerPixel != 4 || target.w <= 0 || target.h <= 0) {
        surface_valid_ = false;  // the picture will not be on the surface
        return;
    }
    if (surface != last_surface_ || target.w != last_width_ || target.h != last_height_) {
        surface_valid_ = false;
        last_surface_ = surface;
        last_width_ = target.w;
        last_height_ = target.h;
    }
    const std::vector<bool>& changed = renderer.ChangedRows();
    // If nothing changed and the surface already holds the picture, there is no copy and no window
    // update.
    if (surface_valid_ && std::find(changed.begin(), changed.end(), true) == changed.end()) return;

    std::vector<SDL_Rect> rects;
    if (!surface_valid_) {
        // These are the top, bottom, left and right bands around the picture. They are painted
        // black only on a full redraw, and empty bands are skipped.
        const SDL_Rect borders[] = {
            {0, 0, surface->w, target.y},
            {0, target.y + target.h, surface->w, surface->h - target.y - target.h},
            {0, target.y, target.x, target.h},
            {target.x + target.w, target.y, surface->w - target.x - target.w, target.h}};
        for (const SDL_Rect& border : borders) {
            if (border.w > 0 && border.h > 0) {
                SDL_FillRect(surface, &border, SDL_MapRGB(surface->format, 0, 0, 0));
                rects.push_back(border);
            }
        }
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        surface_valid_ = false;
        return;
    }
    // The pitch is in bytes. Dividing by 4 counts 32-bit pixels, which holds because only 4-byte
    // formats reach this point.
    const int pitch = surface->pitch / 4;
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels) + target.y * pitch + target.x;
    // With ARGB masks, the renderer enlarges straight into the surface and returns the row spans
    // it wrote. Any other layout is enlarged whole into converted_, converted, and updated in
    // full.
    const bool argb = surface->format->Rmask == 0xFF0000 && surface->format->Bmask == 0xFF;
    if (argb) {
        for (const auto& [first, count] :
             renderer.Enlarge(pixels, pitch, target.w, target.h, surface_valid_)) {
            rects.push_back({target.x, target.y + first, target.w, count});
        }
    } else {
        converted_.resize(std::size_t(target.w) * std::size_t(target.h));
        renderer.Enlarge(converted_.data(), target.w, target.w, target.h, false);
        SDL_ConvertPixels(target.w, target.h, SDL_PIXELFORMAT_ARGB8888, converted_.data(),
                          target.w * 4, surface->format->format, pixels, surface->pitch);
        rects.push_back(target);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    surface_valid_ = true;
}

void WindowPresenter::ShowWithRenderer(const MonitorRenderer& renderer) {
    const int source_width = renderer.Width();
    const int source_height = renderer.Height();
    if (source_width != screen_width_ || source_height != screen_height_) {
        if (screen_) SDL_DestroyTexture(screen_);
        screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, source_width, source_height);
        SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
        screen_width_ = source_width;
        screen_height_ = source_height;
    }
    SDL_UpdateTexture(screen_, nullptr, renderer.Pixels().data(), source_width * 4);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect target = PictureRect(width, height);

    // Sharp pixels: nearest neighbour up to the largest whole multiple that fits, each way on
    // its own, then one linear pass to the final size, so no row or column comes out thicker
    // than another.
    const int sharp_width = source_width * std::max(1, target.w / source_width);
    const int sharp_height = source_height * std::max(1, target.h / source_height);
    if (sharp_width != sharp_width_ || sharp_height != sharp_height_) {
        if (sharp_) SDL_DestroyTexture(sharp_);
        sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   sharp_width, sharp_height);
        SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
        sharp_width_ = sharp_width;
        sharp_height_ = sharp_height;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // If the intermediate texture cannot be used, the source is stretched straight to the target
    // with nearest-neighbour scaling.
    if (sharp_ && SDL_SetRenderTarget(renderer_, sharp_) == 0) {
        SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, sharp_, nullptr, &target);
    } else {
        SDL_RenderCopy(renderer_, screen_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace host
