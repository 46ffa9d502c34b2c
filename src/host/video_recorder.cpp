/*
 * Turns emulated time into video pictures: a clock listener calls FilmUntil on every advance,
 * which films each retrace whose start has been reached, in order. Each retrace's screen is
 * converted to ARGB and compared row by row with the last picture, then either repeated or scaled
 * and handed to the encoder with its changed rows. After the first encoder failure no more
 * pictures or sound are sent. Finish comes last: it films up to the current time, detaches the
 * listener and closes the file.
 */
#include "host/video_recorder.h"

#include <algorithm>
#include <array>

#include "host/dac_colour.h"
#include "host/text_renderer.h"
#include "pc/vga.h"

namespace host {

VideoRecorder::VideoRecorder(pc::Machine& machine, pc::VirtualClock& clock, VideoEncoder& encoder,
                             int width, int height, VideoProgress& progress,
                             FailureReport on_failure)
    : machine_(machine),
      clock_(clock),
      encoder_(encoder),
      width_(width),
      height_(height),
      progress_(progress),
      on_failure_(std::move(on_failure)),
      picture_(std::size_t(width) * std::size_t(height)),
      text_pixels_(kTextPixels) {
    // The listener must be removed before this object goes; the destructor does that unless Finish
    // already has.
    listener_ =
        clock_.AddAdvanceListener([this](pc::Nanoseconds, pc::Nanoseconds to) { FilmUntil(to); });
}

VideoRecorder::~VideoRecorder() {
    if (!finished_) clock_.RemoveAdvanceListener(listener_);
}

void VideoRecorder::At(pc::ProbePoint point, int n) {
    if (point == pc::ProbePoint::PassStart) progress_.PassBegins(n);
}

void VideoRecorder::AddSound(std::span<const float> samples) {
    if (!failed_ && !finished_) Check(encoder_.AddSound(samples));
}

bool VideoRecorder::Finish() {
    // At least the screen as the machine was switched on, however short the run.
    FilmUntil(clock_.Now());
    clock_.RemoveAdvanceListener(listener_);
    finished_ = true;
    if (!failed_) Check(encoder_.Finish());
    progress_.Finish(next_retrace_, encoder_.BytesWritten());
    return !failed_;
}

void VideoRecorder::FilmUntil(pc::Nanoseconds moment) {
    // Time stood still on the screen since the last advance: each retrace passed on the way
    // shows it as it is now.
    while (pc::Vga::FrameStart(next_retrace_) <= moment) Film(next_retrace_++);
}

void VideoRecorder::Film(std::int64_t retrace) {
    if (failed_) return;
    // Any mode other than mode 13h is filmed as text.
    const bool text_mode = machine_.vga().Mode() != pc::kMode320x200x256;
    if (!ScreenChanged(retrace)) {
        Check(encoder_.RepeatPicture());
    } else {
        const auto runs =
            scaler_.ScaleChanged(source_.data(), picture_.data(), width_, changed_rows_);
        Check(encoder_.AddPicture(picture_.data(), width_, runs));
        // previous_ now holds this retrace's screen for the next comparison; on a repeat no swap
        // is needed, because source_ is then unchanged or equal to previous_.
        std::swap(source_, previous_);
    }
    // Once retrace n is filmed, n + 1 pictures exist: 1 after retrace 0.
    progress_.Picture(retrace + 1, encoder_.BytesWritten(), text_mode);
}

bool VideoRecorder::ScreenChanged(std::int64_t retrace) {
    const pc::Vga& vga = machine_.vga();
    int source_width = 0;
    int source_height = 0;
    if (vga.Mode() == pc::kMode320x200x256) {
        text_shown_ = false;
        source_width = pc::kScreenWidth;
        source_height = pc::kScreenHeight;
        const auto& dac = vga.dac().Components();
        std::array<std::uint32_t, pc::Dac::kEntries> colours;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            // Entry i's three components sit in a row at 3i; each is expanded into the red, green
            // or blue byte, with an opaque alpha.
            colours[i] = 0xFF000000u | std::uint32_t(ExpandDacComponent(dac[3 * i])) << 16 |
                         std::uint32_t(ExpandDacComponent(dac[3 * i + 1])) << 8 |
                         ExpandDacComponent(dac[3 * i + 2]);
        }
        source_.resize(pc::kVideoMemorySize);
        std::transform(vga.Memory().begin(), vga.Memory().end(), source_.begin(),
                       [&colours](std::uint8_t index) { return colours[index]; });
    } else {
        source_width = kTextWidth;
        source_height = kTextHeight;
        const bool cursor_lit = CursorLit(retrace);
        const bool blinking_lit = BlinkingLit(retrace);
        // A text screen is rendered again only when its characters or either blink phase differ
        // from the last text picture; text_shown_ is cleared in mode 13h, so the first text
        // retrace after it always renders.
        if (text_shown_ && text_ == vga.Text() && cursor_lit == cursor_lit_ &&
            blinking_lit == blinking_lit_) {
            return false;
        }
        text_shown_ = true;
        text_ = vga.Text();
        cursor_lit_ = cursor_lit;
        blinking_lit_ = blinking_lit;
        RenderText(text_, retrace, text_pixels_);
        std::array<std::uint32_t, kTextColours> colours;
        for (int i = 0; i < kTextColours; ++i) colours[std::size_t(i)] = TextColourArgb(i);
        source_.resize(kTextPixels);
        std::transform(text_pixels_.begin(), text_pixels_.end(), source_.begin(),
                       [&colours](std::uint8_t colour) { return colours[colour & 0x0F]; });
    }

    // A change of source size, such as a mode switch, marks every row changed and skips the
    // comparison, since previous_ then has another layout.
    const bool resized =
        scaler_.SourceWidth() != source_width || scaler_.SourceHeight() != source_height;
    scaler_.Configure(source_width, source_height, width_, height_);
    changed_rows_.assign(std::size_t(source_height), resized);
    bool any = resized;
    if (!resized) {
        for (int row = 0; row < source_height; ++row) {
            const auto begin = std::size_t(row) * std::size_t(source_width);
            if (!std::equal(source_.begin() + std::ptrdiff_t(begin),
                            source_.begin() + std::ptrdiff_t(begin + std::size_t(source_width)),
                            previous_.begin() + std::ptrdiff_t(begin))) {
                changed_rows_[std::size_t(row)] = true;
                any = true;
            }
        }
    }
    return any;
}

void VideoRecorder::Check(bool ok) {
    // Only the first failure is reported; later results are ignored.
    if (ok || failed_) return;
    failed_ = true;
    if (on_failure_) on_failure_(encoder_.Error());
}

}  // namespace host
