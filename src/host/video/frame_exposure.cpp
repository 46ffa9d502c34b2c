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

FrameExposure::FrameExposure(VideoEncoder& encoder, int width, int height, int frames_per_second)
    : encoder_(encoder),
      width_(width),
      height_(height),
      retrace_length_(std::int64_t(kVideoFrameRateDenominator) * frames_per_second),
      frame_pixels_(std::size_t(width) * std::size_t(height)) {}

int FrameExposure::TakeBuffer() {
    if (!free_.empty()) {
        const int buffer = free_.back();
        free_.pop_back();
        return buffer;
    }
    buffers_.emplace_back(std::size_t(width_) * std::size_t(height_));
    return int(buffers_.size()) - 1;
}

bool FrameExposure::Retrace(const std::uint32_t* pixels, int pitch, bool changed) {
    if (changed || !retraced_) {
        const bool latest_held = std::any_of(held_.begin(), held_.end(),
                                             [this](const auto& h) { return h.first == latest_; });
        if (latest_ < 0 || latest_held) latest_ = TakeBuffer();
        std::uint32_t* to = buffers_[std::size_t(latest_)].data();
        for (int y = 0; y < height_; ++y) {
            std::copy_n(pixels + std::ptrdiff_t(y) * pitch, width_,
                        to + std::ptrdiff_t(y) * width_);
        }
        new_picture_ = true;
    }
    retraced_ = true;
    // The retrace's time, shared among the frames it falls in.
    std::int64_t left = retrace_length_;
    while (left > 0) {
        const std::int64_t part = std::min(left, kFrameLength - exposed_);
        Hold(part);
        left -= part;
        if (exposed_ == kFrameLength && !ExposeFrame()) return false;
    }
    return true;
}

void FrameExposure::Hold(std::int64_t weight) {
    exposed_ += weight;
    if (!held_.empty() && held_.back().first == latest_) {
        held_.back().second += weight;
        return;
    }
    if (held_.size() == kMostHeld) Fold();
    held_.emplace_back(latest_, weight);
}

void FrameExposure::Fold() {
    std::array<Shot, kMostHeld> shots;
    std::int64_t time = 0;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        shots[i] = {buffers_[std::size_t(held_[i].first)].data(), width_, held_[i].second};
        time += held_[i].second;
    }
    const int folded = TakeBuffer();
    Expose(std::span(shots).first(held_.size()), width_, height_,
           buffers_[std::size_t(folded)].data(), width_);
    for (const auto& [buffer, weight] : held_) {
        if (buffer != latest_) free_.push_back(buffer);
    }
    held_.assign(1, {folded, time});
}

bool FrameExposure::ExposeFrame() {
    bool ok = true;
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
                shots[i] = {buffers_[std::size_t(held_[i].first)].data(), width_, held_[i].second};
            }
            Expose(std::span(shots).first(held_.size()), width_, height_, frame_pixels_.data(),
                   width_);
            pixels = frame_pixels_.data();
            new_picture_ = true;
        }
        ok = Send(pixels);
    }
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
    changed_.clear();
    const bool first = sent_.empty();
    if (first) sent_.resize(std::size_t(width_) * std::size_t(height_));
    for (int y = 0; y < height_; ++y) {
        const std::uint32_t* row = pixels + std::ptrdiff_t(y) * width_;
        std::uint32_t* was = sent_.data() + std::ptrdiff_t(y) * width_;
        if (!first && std::equal(row, row + width_, was)) continue;
        std::copy_n(row, width_, was);
        if (!changed_.empty() && changed_.back().first + changed_.back().second == y) {
            ++changed_.back().second;
        } else {
            changed_.emplace_back(y, 1);
        }
    }
    if (changed_.empty()) return encoder_.RepeatPicture();
    return encoder_.AddPicture(pixels, width_, changed_);
}

bool FrameExposure::Finish() {
    if (exposed_ == 0) return true;
    Hold(kFrameLength - exposed_);
    return ExposeFrame();
}

}  // namespace host
