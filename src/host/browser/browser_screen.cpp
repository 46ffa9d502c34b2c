#include "host/browser/browser_screen.h"

namespace host {

void BrowserScreen::ModeSet(std::uint8_t mode) {
    if (mode == pc::kModeText80x25) {
        latest_.graphics = false;
    } else {
        // A new graphics screen is black until its first retrace.
        pc::DacComponents black{};
        latest_.TakeGraphics(latest_.pixels, black);
    }
}

void BrowserScreen::Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) {
    latest_.TakeGraphics(pixels, dac);
    ++scanouts_;
    if (!keep_retraces_) return;
    MonitorRenderer::ToPixels(latest_, PixelOrder::Rgba, retrace_pixels_);
    retraces_.Retrace(vga_.LastScannedFrame(), retrace_pixels_.data(), pc::kScreenWidth,
                      pc::kScreenHeight);
}

void BrowserScreen::ShowText(const pc::TextScreen& screen) {
    latest_.text = screen;
}

bool BrowserScreen::Present(std::int64_t frame) {
    latest_.retrace = frame;
    const bool was_blended = blended_shown_;
    blended_shown_ = false;
    blended_retraces_.clear();
    return renderer_.Render(latest_) || was_blended;
}

bool BrowserScreen::PresentOver(pc::Nanoseconds begin_ns, pc::Nanoseconds end_ns,
                                double refresh_hz) {
    keep_retraces_ = true;
    const std::int64_t latest_frame = pc::Vga::FrameAt(end_ns);
    if (!BlendsAtRefresh(refresh_hz) || !latest_.graphics || end_ns <= begin_ns ||
        !retraces_.Over(begin_ns, end_ns, blended_)) {
        return Present(latest_frame);
    }
    // The renderer's size and its record of the latest picture stay as Present left them.
    renderer_.Render(latest_);
    blended_shown_ = true;
    // Retrace n is on from FrameStart(n): those of the interval run from the one on at its
    // start to the one on at its last nanosecond.
    blended_retraces_.clear();
    for (std::int64_t r = pc::Vga::FrameAt(begin_ns); r <= pc::Vga::FrameAt(end_ns - 1); ++r) {
        const std::uint32_t* pixels = retraces_.PictureAt(r);
        if (!pixels) {
            blended_retraces_.clear();
            break;
        }
        blended_retraces_.push_back({r, reinterpret_cast<const std::uint8_t*>(pixels)});
    }
    return true;
}

}  // namespace host
