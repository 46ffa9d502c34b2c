#include "host/browser/browser_screen.h"

#include <utility>

namespace host {

namespace {

// The machine's time in dots of the VGA's 25.175 MHz clock, in which every retrace is
// exactly kFrameDots long: the camera's weights come out exact.
constexpr std::int64_t kFrameDots = pc::kDotsPerLine * pc::kLinesPerFrame;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

std::int64_t DotsAt(pc::Nanoseconds moment_ns) {
    return static_cast<std::int64_t>(__int128(moment_ns) * pc::kDotClock_Hz /
                                     kNanosecondsPerSecond);
}

}  // namespace

void BrowserScreen::ModeSet(std::uint8_t mode) {
    if (mode == pc::kModeText80x25) {
        latest_.graphics = false;
    } else {
        // A new graphics screen is black until its first retrace.
        pc::DacComponents black{};
        latest_.TakeGraphics(latest_.pixels, black);
    }
    // The last mode's retraces are not blended with the new one's.
    for (KeptRetrace& kept : kept_) kept.retrace = -1;
    newest_kept_ = -1;
}

void BrowserScreen::Scanout(const pc::VideoMemory& pixels, const pc::DacComponents& dac) {
    latest_.TakeGraphics(pixels, dac);
    ++scanouts_;
    if (!keep_retraces_) return;
    const std::int64_t retrace = vga_.LastScannedFrame();
    KeptRetrace& slot = kept_[std::size_t(retrace % kRetracesKept)];
    slot.retrace = retrace;
    MonitorRenderer::ToPixels(latest_, PixelOrder::Rgba, slot.pixels);
    newest_kept_ = retrace;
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

const BrowserScreen::KeptRetrace* BrowserScreen::PictureAt(std::int64_t retrace) const {
    if (newest_kept_ < 0) return nullptr;
    if (retrace > newest_kept_) retrace = newest_kept_;
    // The monitor shows a retrace the program did not wait for as the one before.
    for (std::int64_t r = retrace; r > newest_kept_ - kRetracesKept && r >= 0; --r) {
        const KeptRetrace& kept = kept_[std::size_t(r % kRetracesKept)];
        if (kept.retrace == r) return &kept;
    }
    return nullptr;
}

bool BrowserScreen::PresentOver(pc::Nanoseconds begin_ns, pc::Nanoseconds end_ns) {
    keep_retraces_ = true;
    const std::int64_t latest_frame = pc::Vga::FrameAt(end_ns);
    if (!latest_.graphics) return Present(latest_frame);
    const std::vector<RetraceShare> shares =
        RetracesDuring(ExposureTime{DotsAt(begin_ns), DotsAt(end_ns), kFrameDots});
    std::vector<BlendedRetrace> retraces;
    std::vector<Shot> shots;
    bool mixed = false;
    for (const RetraceShare& share : shares) {
        const KeptRetrace* kept = PictureAt(share.retrace);
        if (!kept) return Present(latest_frame);
        retraces.push_back(
            {share.retrace, reinterpret_cast<const std::uint8_t*>(kept->pixels.data())});
        if (!shots.empty() && shots.back().pixels == kept->pixels.data()) {
            shots.back().weight += share.weight;  // the same picture on for longer
        } else {
            mixed |= !shots.empty();
            shots.push_back({kept->pixels.data(), pc::kScreenWidth, share.weight});
        }
    }
    if (!mixed) return Present(latest_frame);
    // The renderer's size and its record of the latest picture stay as Present left them.
    renderer_.Render(latest_);
    blended_.resize(std::size_t(pc::kScreenWidth) * pc::kScreenHeight);
    Expose(shots, pc::kScreenWidth, pc::kScreenHeight, blended_.data(), pc::kScreenWidth);
    blended_shown_ = true;
    blended_retraces_ = std::move(retraces);
    return true;
}

}  // namespace host
