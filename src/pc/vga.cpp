#include "pc/vga.h"

#include <algorithm>

namespace pc {

namespace {
// Frame n's retrace begins at n * 800 * 449 / 25.175 MHz; 128-bit so no run is too long.
constexpr __int128 kFrameDots = kDotsPerLine * kLinesPerFrame;
}  // namespace

Vga::Vga() {
    dac_.LoadDefaultPalette();
}

// The first whole nanosecond at or after the exact start.
Nanoseconds Vga::FrameStart(std::int64_t frame) {
    return static_cast<Nanoseconds>(
        (__int128(frame) * kFrameDots * kNanosecondsPerSecond + kDotClock_Hz - 1) / kDotClock_Hz);
}

std::int64_t Vga::FrameAt(Nanoseconds moment) {
    return static_cast<std::int64_t>(__int128(moment) * kDotClock_Hz /
                                     (kFrameDots * kNanosecondsPerSecond));
}

bool Vga::InRetrace(Nanoseconds moment) {
    return moment - FrameStart(FrameAt(moment)) < kRetraceDuration_ns;
}

void Vga::SetMode(std::uint8_t mode) {
    mode_ = mode;
    memory_.fill(0);
    dac_.LoadDefaultPalette();
    last_scanned_frame_ = -1;
    last_seen_frame_ = -1;
    if (mode == kModeText80x25) text_.Clear();
    if (display_) display_->ModeSet(mode);
    if (mode == kModeText80x25) TextChanged();
}

void Vga::TextChanged() {
    ++text_version_;
    if (display_ && mode_ == kModeText80x25) display_->ShowText(text_);
}

std::uint8_t Vga::ReadInputStatus1(Clock& clock, Nanoseconds& now) {
    // A retrace that came and went while the host kept this thread waiting (a late timer, a
    // busy scheduler) is delivered now rather than lost, so the program keeps the display's
    // pace; after a longer stall the display starts afresh.
    const std::int64_t frame = FrameAt(now);
    if (last_seen_frame_ >= 0 && frame > last_seen_frame_ && !InRetrace(now)) {
        last_seen_frame_ = std::max(last_seen_frame_ + 1, frame - kLateRetracesKept + 1);
        ScanOut(last_seen_frame_);
        return kInputStatusVerticalRetrace | kInputStatusDisplayDisabled;
    }
    if (!InRetrace(now)) {
        const Nanoseconds next = FrameStart(FrameAt(now) + 1);
        if (!clock.WaitUntil(next)) {
            now = std::max(now, clock.Now());
            if (!InRetrace(now)) return 0;
        } else {
            // A host that wakes us late still delivers the retrace: the read sampled the
            // signal as it rose.
            const Nanoseconds woke = clock.Now();
            now = InRetrace(woke) && woke >= next ? woke : next;
        }
    }
    last_seen_frame_ = FrameAt(now);
    ScanOut(last_seen_frame_);
    return kInputStatusVerticalRetrace | kInputStatusDisplayDisabled;
}

void Vga::ScanOut(std::int64_t frame) {
    if (frame == last_scanned_frame_ || mode_ != kMode320x200x256) return;
    last_scanned_frame_ = frame;
    ++scanned_frames_;
    if (display_) display_->Scanout(memory_, dac_.Components());
}

}  // namespace pc
