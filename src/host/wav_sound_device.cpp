/*
 * Renders the kit's mix in chunks of up to 1024 samples and hands each chunk to every sink.
 * Rendering is driven either by virtual-clock advances or by a thread that checks real time every
 * 10 ms, and frames_played_ records how far the mix has been rendered.
 */
#include "host/wav_sound_device.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <utility>

namespace host {

WavSoundDevice::WavSoundDevice(pc::PlayerKit& kit, int rate_hz, std::vector<Sink> sinks)
    : kit_(kit), rate_hz_(rate_hz), sinks_(std::move(sinks)) {}

WavSoundDevice::WavSoundDevice(pc::PlayerKit& kit, WavWriter& wav)
    : WavSoundDevice(kit, wav.Rate_hz(),
                     {[&wav](std::span<const float> samples) { wav.Append(samples); }}) {}

WavSoundDevice::~WavSoundDevice() {
    // The listener is removed first so the clock stops calling PlayUntil; the thread is then told
    // to stop and joined.
    if (clock_) clock_->RemoveAdvanceListener(listener_);
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

void WavSoundDevice::FollowVirtualClock(pc::VirtualClock& clock) {
    clock_ = &clock;
    listener_ =
        clock.AddAdvanceListener([this](pc::Nanoseconds, pc::Nanoseconds to) { PlayUntil(to); });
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
    // Frames due are rounded down: at 48,000 Hz, 1 ms gives 1,000,000 x 48,000 / 10^9 = 48 frames.
    const auto due = static_cast<std::uint64_t>(moment) * std::uint64_t(rate_hz_) /
                     std::uint64_t(pc::kNanosecondsPerSecond);
    while (frames_played_ < due) {
        const std::size_t count = std::min<std::uint64_t>(chunk_.size(), due - frames_played_);
        const std::span<float> samples = std::span(chunk_).first(count);
        kit_.Render(samples);
        for (const Sink& sink : sinks_) sink(samples);
        frames_played_ += count;
    }
}

}  // namespace host
