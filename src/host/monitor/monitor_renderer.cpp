/*
 * Turns a MonitorPicture into 32-bit pixels at the picture's own size, then enlarges those pixels
 * to an output through either the sharp scaler or the CRT renderer. Render converts the picture,
 * keeps the previous pixels by swapping buffers, and marks which rows differ; Enlarge then reads
 * those pixels, their size and the row marks, so Render must come first. A picture that would look
 * the same as the last one leaves everything as it was. The CRT path unpacks the words back to
 * RGB8 and draws bands of eight rows on one or two threads.
 */
#include "host/monitor/monitor_renderer.h"

#include <algorithm>
#include <array>
#include <thread>

#include "host/monitor/text_renderer.h"

namespace host {

namespace {

void GraphicsToPixels(const MonitorPicture& picture, PixelOrder order, std::uint32_t* pixels) {
    // Each DAC entry's word is built once here, so each frame-buffer byte becomes a table read.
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
    // Only the low four bits of each colour number pick the word.
    std::transform(numbers.begin(), numbers.end(), pixels,
                   [&colours](std::uint8_t colour) { return colours[colour & 0x0F]; });
}

// Widens rows of RGB8 pixels, drawn at the start of each row of 32-bit words, to the words in
// place: from the right, so that no pixel is overwritten before it is read (pixel x's word
// starts at byte 4x, at or beyond the end of the bytes 0 .. 3x - 1 still to read).
void WidenRowsInPlace(std::uint32_t* rows, int pitch, int width, int first_row, int row_count,
                      PixelOrder order) {
    for (int y = first_row; y < first_row + row_count; ++y) {
        // The pitch counts 32-bit words, not bytes.
        std::uint32_t* row = rows + std::ptrdiff_t(y) * pitch;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
        for (int x = width - 1; x >= 0; --x) {
            const Rgb colour{bytes[3 * x], bytes[3 * x + 1], bytes[3 * x + 2]};
            row[x] = PixelOf(colour, order);
        }
    }
}

}  // namespace

void MonitorRenderer::SetLook(MonitorLook look, int threads) {
    look_ = look;
    // EnlargeThroughCrt splits the picture into at most two halves, so more threads would go
    // unused.
    crt_threads_ = std::clamp(threads, 1, 2);
}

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
    // The first picture, or a switch between graphics and text, never counts as the same.
    if (!rendered_ || picture.graphics != shown_.graphics) return false;
    if (picture.graphics) return picture.pixels == shown_.pixels && picture.dac == shown_.dac;
    // Text compares the cursor's and the blinking characters' lit phases rather than the retrace
    // number, so retraces that leave both phases unchanged need no redraw.
    return picture.text == shown_.text && CursorLit(picture.retrace) == CursorLit(shown_.retrace) &&
           BlinkingLit(picture.retrace) == BlinkingLit(shown_.retrace);
}

bool MonitorRenderer::Render(const MonitorPicture& picture) {
    if (SameAsRendered(picture)) return false;
    // A fresh picture may change size, so every row is marked changed without comparing.
    const bool fresh = !rendered_ || picture.graphics != shown_.graphics;
    // After the swap, previous_ holds the last pixels for the row comparison, and both buffers
    // keep their storage.
    std::swap(pixels_, previous_);
    ToPixels(picture, order_, pixels_);
    width_ = picture.graphics ? pc::kScreenWidth : kTextWidth;
    height_ = picture.graphics ? pc::kScreenHeight : kTextHeight;
    shown_ = picture;
    rendered_ = true;

    // When not fresh, each row is compared word by word and only the differing ones are set; the
    // result is true only if at least one row differs.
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
    if (!DrawsSharpAt(height)) {
        crt_.Configure(width_, height_, width, height);
        return EnlargeThroughCrt(target, target_pitch, changed_only);
    }
    scaler_.Configure(width_, height_, width, height);
    // With changed_only, the scaler reports the runs of rows it redrew; otherwise the whole height
    // is one run.
    if (changed_only)
        return scaler_.ScaleChanged(pixels_.data(), target, target_pitch, changed_rows_);
    scaler_.Scale(pixels_.data(), target, target_pitch);
    return {{0, height}};
}

std::vector<MonitorRenderer::RowRun> MonitorRenderer::EnlargeThroughCrt(std::uint32_t* target,
                                                                        int target_pitch,
                                                                        bool changed_only) {
    // PixelOf puts red in bits 16..23 for Argb and in bits 0..7 for Rgba, so the low and high
    // bytes trade places by order.
    crt_source_.resize(pixels_.size() * 3);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const std::uint32_t pixel = pixels_[i];
        const std::uint8_t low = pixel & 0xFF, middle = (pixel >> 8) & 0xFF,
                           high = (pixel >> 16) & 0xFF;
        crt_source_[3 * i] = order_ == PixelOrder::Argb ? high : low;
        crt_source_[3 * i + 1] = middle;
        crt_source_[3 * i + 2] = order_ == PixelOrder::Argb ? low : high;
    }
    crt_.BeginFrame(crt_source_.data(), std::size_t(width_) * 3);
    // With changed_only, an unchanged frame returns no runs, and the target keeps what was drawn
    // before.
    if (changed_only && !crt_.FrameChanged()) return {};

    // Each row is drawn as RGB8 at its own start and widened there, while it is in the cache.
    const int width = crt_.Parameters().output_width;
    const int height = crt_.Parameters().output_height;
    constexpr int kBandRows = 8;
    const auto draw = [&](int first, int end) {
        // For example, a height of 600 splits at 300; bands start at 0, 8, ... 296, and the last
        // band of the top half has 4 rows.
        for (int band = first; band < end; band += kBandRows) {
            const int rows = std::min(kBandRows, end - band);
            // The byte pitch is four times the word pitch; a row's RGB8 output fills the first
            // three quarters of its words and is widened straight after.
            crt_.RenderRows(reinterpret_cast<std::uint8_t*>(target), std::size_t(target_pitch) * 4,
                            band, rows);
            WidenRowsInPlace(target, target_pitch, width, band, rows, order_);
        }
    };
    if (crt_threads_ > 1) {
        // The text screens' rows cost more than the graphics screen's; halves of the picture
        // cost about alike.
        const int half = height / 2;
        // The two halves do not overlap, as concurrent RenderRows calls require; join waits for
        // the top half before the run is returned.
        std::thread helper([&] { draw(0, half); });
        draw(half, height);
        helper.join();
    } else {
        draw(0, height);
    }
    return {{0, height}};
}

}  // namespace host
