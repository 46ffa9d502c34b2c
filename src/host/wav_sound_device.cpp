#include "host/wav_sound_device.h"

#include <algorithm>
#include <chrono>
#include <span>

namespace host {

WavSoundDevice::WavSoundDevice(pc::PlayerKit& kit, WavWriter& wav) : kit_(kit), wav_(wav) {}

WavSoundDevice::~WavSoundDevice() {
    if (clock_) clock_->OnAdvance(nullptr);
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

void WavSoundDevice::FollowVirtualClock(pc::VirtualClock& clock) {
    clock_ = &clock;
    clock.OnAdvance([this](pc::Nanoseconds, pc::Nanoseconds to) { PlayUntil(to); });
}

void WavSoundDevice::FollowRealTime() {
    thread_ = std::thread([this] {
        const auto start = std::chrono::steady_clock::now();
        while (!stop_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kRealTimeInterval_ms));
            PlayUntil(std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count());
        }
    });
}

void WavSoundDevice::PlayUntil(pc::Nanoseconds moment) {
    const auto due = static_cast<std::uint64_t>(moment) * std::uint64_t(wav_.Rate_hz()) /
                     std::uint64_t(pc::kNanosecondsPerSecond);
    while (frames_played_ < due) {
        const std::size_t count = std::min<std::uint64_t>(chunk_.size(), due - frames_played_);
        const std::span<float> samples = std::span(chunk_).first(count);
        kit_.Render(samples);
        wav_.Append(samples);
        frames_played_ += count;
    }
}

}  // namespace host
