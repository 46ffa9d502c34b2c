#pragma once
// Records what the sound device plays: the audio callback hands each chunk over through a
// ring, and a thread of the recorder's own writes it to the WAV file, so the callback never
// waits for the disk. What does not fit in the ring is lost, and reported as the WAV file's
// failure when the recording ends.

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

#include "host/files/sample_ring.h"
#include "host/files/wav_writer.h"

namespace host {

class WavRecorder {
public:
    static constexpr int kRingSeconds = 4;
    static constexpr int kDrainInterval_ms = 20;

    explicit WavRecorder(WavWriter& wav);
    ~WavRecorder();  // writes out what is still in the ring, and reports what was lost
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    // Audio thread.
    void Take(std::span<const float> chunk);
    std::uint64_t Dropped() const { return dropped_.load(); }

private:
    void Drain();

    WavWriter& wav_;
    SampleRing ring_;
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace host
