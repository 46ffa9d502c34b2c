#pragma once
// Files as the sound device, for runs in which no real one plays: the WAV file, the video's
// sound track, or both from one mix. In a headless run it plays by the virtual clock: whenever
// emulated time moves on, the kit's mix for that stretch is rendered and handed to each sink,
// so N frames of the intro give N / 70.086 seconds of music, sample k belonging to the moment
// k / rate after the machine was switched on. In a window without a sound device it plays by
// the real clock, on a thread of its own.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "host/files/wav_writer.h"
#include "pc/clock.h"
#include "pc/player_kit.h"

namespace host {

class WavSoundDevice {
public:
    static constexpr int kRealTimeInterval_ms = 10;

    using Sink = std::function<void(std::span<const float>)>;

    WavSoundDevice(pc::PlayerKit& kit, int rate_hz, std::vector<Sink> sinks);
    // The WAV file alone, at its rate.
    WavSoundDevice(pc::PlayerKit& kit, WavWriter& wav);
    ~WavSoundDevice();
    WavSoundDevice(const WavSoundDevice&) = delete;
    WavSoundDevice& operator=(const WavSoundDevice&) = delete;

    void FollowVirtualClock(pc::VirtualClock& clock);
    void FollowRealTime();

    // Plays everything due up to `moment` after the device started.
    void PlayUntil(pc::Nanoseconds moment);

private:
    pc::PlayerKit& kit_;
    int rate_hz_;
    std::vector<Sink> sinks_;
    std::uint64_t frames_played_ = 0;
    std::array<float, 1024> chunk_{};
    pc::VirtualClock* clock_ = nullptr;
    pc::VirtualClock::ListenerId listener_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace host
