#pragma once
// A WAV file as the sound device, for runs in which no real one plays. In a headless run it
// plays by the virtual clock: whenever emulated time moves on, the kit's mix for that stretch
// is rendered and written, so N frames of the intro give N / 70.086 seconds of music. In a
// window without a sound device it plays by the real clock, on a thread of its own.

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "host/wav_writer.h"
#include "pc/clock.h"
#include "pc/player_kit.h"

namespace host {

class WavSoundDevice {
public:
    static constexpr int kRealTimeInterval_ms = 10;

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
    WavWriter& wav_;
    std::uint64_t frames_played_ = 0;
    std::array<float, 1024> chunk_{};
    pc::VirtualClock* clock_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace host
