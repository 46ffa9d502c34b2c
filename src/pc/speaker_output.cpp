/*
 * Turns the kit's mix into PC speaker sound at the device rate. Render steps through mix samples
 * with a phase accumulator and holds each one, quantised to kLevels levels, for as many output
 * samples as fall on it. The held staircase then goes through a high-pass and then a low-pass
 * Butterworth section. NextMixSample refills block_ from the source every kBlockFrames samples.
 */
#include "pc/speaker_output.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {

namespace {
// A Q of one over root two gives the maximally flat, Butterworth response.
constexpr double kButterworthQ = std::numbers::sqrt2 / 2;
}  // namespace

// The filters of the audio EQ cookbook, normalised so that a0 = 1.
Biquad Biquad::HighPass(double cutoff_hz, double rate_hz) {
    const double w = 2 * std::numbers::pi * cutoff_hz / rate_hz;
    const double alpha = std::sin(w) / (2 * kButterworthQ);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = (1 + std::cos(w)) / 2 / a0;
    f.b1_ = -(1 + std::cos(w)) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * std::cos(w) / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::LowPass(double cutoff_hz, double rate_hz) {
    const double w = 2 * std::numbers::pi * cutoff_hz / rate_hz;
    const double alpha = std::sin(w) / (2 * kButterworthQ);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = (1 - std::cos(w)) / 2 / a0;
    f.b1_ = (1 - std::cos(w)) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * std::cos(w) / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

float Biquad::Process(float x) {
    // Transposed direct form II.
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return static_cast<float>(y);
}

// The low-pass cutoff is capped at 0.45 of the device rate so that it stays below Nyquist: at
// 8,000 Hz it becomes 3,600 Hz.
SpeakerOutput::SpeakerOutput(MixSource& source, int mixing_rate_hz, int device_rate_hz)
    : source_(source),
      mixing_rate_hz_(mixing_rate_hz),
      device_rate_hz_(device_rate_hz),
      phase_(device_rate_hz),  // the first output sample takes the first mix sample
      block_(kBlockFrames),
      block_position_(kBlockFrames),
      high_pass_(Biquad::HighPass(kConeHighPass_hz, device_rate_hz)),
      low_pass_(Biquad::LowPass(std::min(kConeLowPass_hz, 0.45 * device_rate_hz), device_rate_hz)) {
}

float SpeakerOutput::Quantise(float sample) {
    constexpr float kHalf = kLevels / 2;
    // With 64 levels, 1.0 would round to 32 and is clamped to 31, giving 0.96875; -1.0 stays at
    // -1.0.
    const float level = std::clamp(std::round(sample * kHalf), -kHalf, kHalf - 1);
    return level / kHalf;
}

float SpeakerOutput::NextMixSample() {
    if (block_position_ == block_.size()) {
        source_.Mix(block_);
        block_position_ = 0;
    }
    return block_[block_position_++];
}

void SpeakerOutput::Render(std::span<float> out) {
    for (float& sample : out) {
        // At a 10,000 Hz mix and 48,000 Hz device, each output adds 10,000, so a new mix sample
        // comes every 4 or 5 outputs, 4.8 on average.
        while (phase_ >= device_rate_hz_) {
            phase_ -= device_rate_hz_;
            held_ = Quantise(NextMixSample());
        }
        phase_ += mixing_rate_hz_;
        sample = low_pass_.Process(high_pass_.Process(held_));
    }
}

}  // namespace pc
