/*
 * Turns retrace pictures into video frames at a rate of their own, each frame the time-weighted
 * mean of the pictures on show during it. Retrace copies a changed picture into a pooled buffer
 * and shares its length in time units among the frames it overlaps, through Hold. When a frame's
 * units reach kFrameLength, ExposeFrame blends the held pictures and Send passes only the changed
 * rows to the encoder, enlarged first when asked. Buffers are indices into buffers_, shared by
 * latest_, held_ and free_.
 */
#include "host/video/frame_exposure.h"

#include <algorithm>
#include <array>

#include "host/monitor/camera.h"

namespace host {

namespace {

// The pictures one frame holds before they are folded into their mean so far: a frame at 60
// fps takes in at most three retraces and never folds; one at a few frames a second folds
// every few retraces, each fold rounding the mean to 8 bits once.
constexpr std::size_t kMostHeld = 4;

}  // namespace

FrameExposure::FrameExposure(VideoEncoder& encoder, int width, int height, int frames_per_second,
                             bool enlarge)
    : encoder_(encoder),
      width_(width),
      height_(height),
      enlarge_(enlarge),
      picture_width_(width),
      picture_height_(height),
      retrace_length_(std::int64_t(kVideoFrameRateDenominator) * frames_per_second) {}

// Reuses a released buffer before allocating a new one at the current picture size, so the pool
// grows only as far as the most pictures held at once.
int FrameExposure::TakeBuffer() {
    if (!free_.empty()) {
        const int buffer = free_.back();
        free_.pop_back();
        return buffer;
    }
    buffers_.emplace_back(std::size_t(picture_width_) * std::size_t(picture_height_));
    return int(buffers_.size()) - 1;
}

void FrameExposure::NewSize(int picture_width, int picture_height) {
    // The pictures held so far cannot be added to the new mode's: the frame shows the new
    // one for the time they were on as well.
    picture_width_ = picture_width;
    picture_height_ = picture_height;
    // Every buffer has the old size, so the whole pool goes; exposed_ is kept so that Retrace can
    // give the frame's elapsed units to the new picture.
    buffers_.clear();
    free_.clear();
    held_.clear();
    latest_ = -1;
}

bool FrameExposure::Retrace(const std::uint32_t* pixels, int pitch, int picture_width,
                            int picture_height, bool changed) {
    const bool resized = picture_width != picture_width_ || picture_height != picture_height_;
    if (resized) NewSize(picture_width, picture_height);
    if (changed || !retraced_ || resized) {
        const bool latest_held = std::any_of(held_.begin(), held_.end(),
                                             [this](const auto& h) { return h.first == latest_; });
        // A buffer still held for the frame under way must not be overwritten, so the new picture
        // then goes to another buffer; otherwise the latest buffer is reused in place.
        if (latest_ < 0 || latest_held) latest_ = TakeBuffer();
        std::uint32_t* to = buffers_[std::size_t(latest_)].data();
        for (int y = 0; y < picture_height_; ++y) {
            std::copy_n(pixels + std::ptrdiff_t(y) * pitch, picture_width_,
                        to + std::ptrdiff_t(y) * picture_width_);
        }
        new_picture_ = true;
        // held_ is empty after a resize, so the new picture takes over the units this frame
        // already had, for example 40,000 of 125,875.
        if (resized && exposed_ > 0) held_.emplace_back(latest_, exposed_);
    }
    retraced_ = true;
    // The retrace's time, shared among the frames it falls in.
    std::int64_t left = retrace_length_;
    while (left > 0) {
        // At 60 fps a retrace is 1,796 x 60 = 107,760 units: with 100,000 exposed, 25,875 finish
        // this frame and the other 81,885 go to the next.
        const std::int64_t part = std::min(left, kFrameLength - exposed_);
        Hold(part);
        left -= part;
        if (exposed_ == kFrameLength && !ExposeFrame()) return false;
    }
    return true;
}

void FrameExposure::Hold(std::int64_t weight) {
    exposed_ += weight;
    // Consecutive spans of one picture merge, so held_ counts distinct pictures rather than
    // retraces.
    if (!held_.empty() && held_.back().first == latest_) {
        held_.back().second += weight;
        return;
    }
    // A fifth entry would not fit the fixed shot arrays, so the four held are blended into one
    // first.
    if (held_.size() == kMostHeld) Fold();
    held_.emplace_back(latest_, weight);
}

void FrameExposure::Fold() {
    std::array<Shot, kMostHeld> shots;
    std::int64_t time = 0;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        shots[i] = {buffers_[std::size_t(held_[i].first)].data(), picture_width_, held_[i].second};
        time += held_[i].second;
    }
    // Taken before the held buffers are released, so the mean never lands in a shot it reads.
    const int folded = TakeBuffer();
    Expose(std::span(shots).first(held_.size()), picture_width_, picture_height_,
           buffers_[std::size_t(folded)].data(), picture_width_);
    for (const auto& [buffer, weight] : held_) {
        if (buffer != latest_) free_.push_back(buffer);
    }
    held_.assign(1, {folded, time});
}

bool FrameExposure::ExposeFrame() {
    bool ok = true;
    // The unchanged latest picture covered the whole frame, so the encoder repeats its last frame
    // without any conversion.
    if (held_.size() == 1 && held_[0].first == latest_ && !new_picture_) {
        ok = encoder_.RepeatPicture();
    } else {
        const std::uint32_t* pixels = nullptr;
        if (held_.size() == 1) {
            pixels = buffers_[std::size_t(held_[0].first)].data();
            // A later frame that shows the latest picture alone is this one again.
            new_picture_ = held_[0].first != latest_;
        } else {
            std::array<Shot, kMostHeld> shots;
            for (std::size_t i = 0; i < held_.size(); ++i) {
                shots[i] = {buffers_[std::size_t(held_[i].first)].data(), picture_width_,
                            held_[i].second};
            }
            frame_pixels_.resize(std::size_t(picture_width_) * std::size_t(picture_height_));
            Expose(std::span(shots).first(held_.size()), picture_width_, picture_height_,
                   frame_pixels_.data(), picture_width_);
            pixels = frame_pixels_.data();
            new_picture_ = true;
        }
        ok = Send(pixels);
    }
    // latest_ stays out of free_ because the next retrace may go on showing it.
    for (const auto& [buffer, weight] : held_) {
        if (buffer != latest_) free_.push_back(buffer);
    }
    held_.clear();
    exposed_ = 0;
    ++frame_;
    return ok;
}

bool FrameExposure::Send(const std::uint32_t* pixels) {
    // Only the rows that differ from the frame before are converted again: in most frames
    // the scroller's band and little else.
    const std::size_t size = std::size_t(picture_width_) * std::size_t(picture_height_);
    // With no earlier frame of this size to compare against, sent_ is zeroed and every row counts
    // as changed.
    const bool first = sent_.size() != size || changed_rows_.size() != std::size_t(picture_height_);
    if (first) sent_.assign(size, 0);
    changed_.clear();
    changed_rows_.assign(std::size_t(picture_height_), first);
    for (int y = 0; y < picture_height_; ++y) {
        const std::uint32_t* row = pixels + std::ptrdiff_t(y) * picture_width_;
        std::uint32_t* was = sent_.data() + std::ptrdiff_t(y) * picture_width_;
        if (!first && std::equal(row, row + picture_width_, was)) continue;
        std::copy_n(row, picture_width_, was);
        changed_rows_[std::size_t(y)] = true;
        // Adjacent changed rows extend the last run: rows 3, 4 and 7 give the runs (3, 2) and (7,
        // 1).
        if (!changed_.empty() && changed_.back().first + changed_.back().second == y) {
            ++changed_.back().second;
        } else {
            changed_.emplace_back(y, 1);
        }
    }
    if (changed_.empty()) return encoder_.RepeatPicture();
    if (!enlarge_) return encoder_.AddPicture(pixels, picture_width_, changed_);
    enlarged_.resize(std::size_t(width_) * std::size_t(height_));
    scaler_.Configure(picture_width_, picture_height_, width_, height_);
    if (first) {
        scaler_.Scale(sent_.data(), enlarged_.data(), width_);
        const RowRun whole[] = {{0, height_}};
        return encoder_.AddPicture(enlarged_.data(), width_, whole);
    }
    const auto runs = scaler_.ScaleChanged(sent_.data(), enlarged_.data(), width_, changed_rows_);
    return encoder_.AddPicture(enlarged_.data(), width_, runs);
}

bool FrameExposure::Finish() {
    // No units of a new frame yet, so a run that ends on a frame boundary adds no frame.
    if (exposed_ == 0) return true;
    Hold(kFrameLength - exposed_);
    return ExposeFrame();
}

}  // namespace host
