/*
 * Moves sound from the audio thread to the WAV file. Take pushes each chunk into a ring holding
 * kRingSeconds of samples and counts what did not fit. A thread started by the constructor drains
 * the ring into the writer every kDrainInterval_ms until the destructor stops it.
 */
#include "host/files/wav_recorder.h"

#include <array>
#include <chrono>
#include <string>

namespace host {

WavRecorder::WavRecorder(WavWriter& wav)
    : wav_(wav), ring_(std::size_t(wav.Rate_hz()) * kRingSeconds) {
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kDrainInterval_ms));
            Drain();
        }
        // One last drain after the stop is seen, so samples pushed before the stop still reach the
        // file.
        Drain();
    });
}

WavRecorder::~WavRecorder() {
    stop_.store(true);
    thread_.join();
    if (const std::uint64_t dropped = dropped_.load(); dropped > 0) {
        // For example, 22050 dropped samples at 44100 Hz give 22050 * 1000 / 44100 = 500 ms.
        const std::uint64_t missing_ms = dropped * 1000 / std::uint64_t(wav_.Rate_hz());
        wav_.ReportGap("the disk did not keep up with the music: " + std::to_string(missing_ms) +
                       " ms of it are missing from the file");
    }
}

void WavRecorder::Take(std::span<const float> chunk) {
    const std::size_t stored = ring_.Push(chunk);
    if (stored < chunk.size()) dropped_.fetch_add(chunk.size() - stored);
}

void WavRecorder::Drain() {
    std::array<float, 4096> samples;
    for (;;) {
        const std::size_t count = ring_.Pop(samples);
        if (count == 0) return;
        wav_.Append(std::span(samples).first(count));
    }
}

}  // namespace host
