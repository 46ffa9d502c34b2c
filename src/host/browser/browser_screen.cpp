#include "host/browser/browser_screen.h"

#include "host/dac_colour.h"
#include "host/text_renderer.h"

namespace host {

namespace {
constexpr int kBytesPerPixel = 4;
constexpr std::uint8_t kOpaque = 0xFF;
}  // namespace

BrowserScreen::BrowserScreen()
    : graphics_(std::size_t(pc::kVideoMemorySize) * kBytesPerPixel, 0),
      text_pixels_(kTextPixels, 0),
      picture_(std::size_t(kTextPixels) * kBytesPerPixel, 0) {
    for (std::size_t i = 3; i < graphics_.size(); i += kBytesPerPixel) graphics_[i] = kOpaque;
}

void BrowserScreen::GraphicsToRgba(const pc::VideoMemory& pixels, const pc::DacComponents& dac,
                                   std::uint8_t* rgba) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::size_t entry = std::size_t(pixels[i]) * 3;
        rgba[0] = ExpandDacComponent(dac[entry]);
        rgba[1] = ExpandDacComponent(dac[entry + 1]);
        rgba[2] = ExpandDacComponent(dac[entry + 2]);
        rgba[3] = kOpaque;
        rgba += kBytesPerPixel;
    }
}

void BrowserScreen::TextToRgba(const pc::TextScreen& screen, std::int64_t frame,
                               std::span<std::uint8_t> colours, std::uint8_t* rgba) {
    RenderText(screen, frame, colours);
    for (const std::uint8_t colour : colours) {
        const std::uint32_t argb = TextColourArgb(colour);
        rgba[0] = static_cast<std::uint8_t>(argb >> 16);
        rgba[1] = static_cast<std::uint8_t>(argb >> 8);
        rgba[2] = static_cast<std::uint8_t>(argb);
        rgba[3] = kOpaque;
        rgba += kBytesPerPixel;
    }
}

void BrowserScreen::ModeSet(std::uint8_t mode) {
    text_mode_ = mode == pc::kModeText80x25;
    if (!text_mode_) {
        // A new graphics screen is black until its first retrace.
        for (std::size_t i = 0; i < graphics_.size(); i += kBytesPerPixel) {
            graphics_[i] = graphics_[i + 1] = graphics_[i + 2] = 0;
        }
        ++graphics_version_;
    }
    ++text_version_;
}

void BrowserScreen::Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) {
    GraphicsToRgba(pixels, dac, graphics_.data());
    ++graphics_version_;
    ++scanouts_;
}

void BrowserScreen::ShowText(const pc::TextScreen& screen) {
    text_ = screen;
    ++text_version_;
}

bool BrowserScreen::Present(std::int64_t frame) {
    if (!text_mode_) {
        if (!shown_text_ && shown_version_ == graphics_version_ && width_ != 0) return false;
        width_ = pc::kScreenWidth;
        height_ = pc::kScreenHeight;
        std::copy(graphics_.begin(), graphics_.end(), picture_.begin());
        shown_text_ = false;
        shown_version_ = graphics_version_;
        return true;
    }
    const bool cursor_lit = CursorLit(frame);
    const bool blink_lit = BlinkingLit(frame);
    if (shown_text_ && shown_version_ == text_version_ && shown_cursor_lit_ == cursor_lit &&
        shown_blink_lit_ == blink_lit) {
        return false;
    }
    TextToRgba(text_, frame, text_pixels_, picture_.data());
    width_ = kTextWidth;
    height_ = kTextHeight;
    shown_text_ = true;
    shown_version_ = text_version_;
    shown_cursor_lit_ = cursor_lit;
    shown_blink_lit_ = blink_lit;
    return true;
}

}  // namespace host
