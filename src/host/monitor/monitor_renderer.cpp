#include "host/monitor/monitor_renderer.h"

#include <algorithm>
#include <array>

#include "host/monitor/text_renderer.h"

namespace host {

namespace {

void GraphicsToPixels(const MonitorPicture& picture, PixelOrder order, std::uint32_t* pixels) {
    std::array<std::uint32_t, pc::Dac::kEntries> colours;
    const auto dac = DacColours(picture.dac);
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = PixelOf(dac[i], order);
    std::transform(picture.pixels.begin(), picture.pixels.end(), pixels,
                   [&colours](std::uint8_t index) { return colours[index]; });
}

void TextToPixels(const MonitorPicture& picture, PixelOrder order, std::uint32_t* pixels) {
    std::array<std::uint32_t, kTextColours> colours;
    for (int i = 0; i < kTextColours; ++i) colours[std::size_t(i)] = PixelOf(TextColour(i), order);
    // The text renderer's colour numbers; kept, so that no picture allocates.
    thread_local std::vector<std::uint8_t> numbers(kTextPixels);
    RenderText(picture.text, picture.retrace, numbers);
    std::transform(numbers.begin(), numbers.end(), pixels,
                   [&colours](std::uint8_t colour) { return colours[colour & 0x0F]; });
}

}  // namespace

void MonitorRenderer::ToPixels(const MonitorPicture& picture, PixelOrder order,
                               std::vector<std::uint32_t>& pixels) {
    if (picture.graphics) {
        pixels.resize(pc::kVideoMemorySize);
        GraphicsToPixels(picture, order, pixels.data());
    } else {
        pixels.resize(kTextPixels);
        TextToPixels(picture, order, pixels.data());
    }
}

bool MonitorRenderer::SameAsRendered(const MonitorPicture& picture) const {
    if (!rendered_ || picture.graphics != shown_.graphics) return false;
    if (picture.graphics) return picture.pixels == shown_.pixels && picture.dac == shown_.dac;
    return picture.text == shown_.text && CursorLit(picture.retrace) == CursorLit(shown_.retrace) &&
           BlinkingLit(picture.retrace) == BlinkingLit(shown_.retrace);
}

bool MonitorRenderer::Render(const MonitorPicture& picture) {
    if (SameAsRendered(picture)) return false;
    const bool fresh = !rendered_ || picture.graphics != shown_.graphics;
    std::swap(pixels_, previous_);
    ToPixels(picture, order_, pixels_);
    width_ = picture.graphics ? pc::kScreenWidth : kTextWidth;
    height_ = picture.graphics ? pc::kScreenHeight : kTextHeight;
    shown_ = picture;
    rendered_ = true;

    changed_rows_.assign(std::size_t(height_), fresh);
    if (fresh) return true;
    bool any = false;
    for (int row = 0; row < height_; ++row) {
        const auto begin = pixels_.begin() + std::ptrdiff_t(row) * width_;
        if (!std::equal(begin, begin + width_, previous_.begin() + std::ptrdiff_t(row) * width_)) {
            changed_rows_[std::size_t(row)] = true;
            any = true;
        }
    }
    return any;
}

std::vector<MonitorRenderer::RowRun> MonitorRenderer::Enlarge(std::uint32_t* target,
                                                              int target_pitch, int width,
                                                              int height, bool changed_only) {
    scaler_.Configure(width_, height_, width, height);
    if (changed_only)
        return scaler_.ScaleChanged(pixels_.data(), target, target_pitch, changed_rows_);
    scaler_.Scale(pixels_.data(), target, target_pitch);
    return {{0, height}};
}

}  // namespace host
