#pragma once
// The PC speaker as a player kit drives it: the speaker can only be pushed in or out, so the
// kit sends each sample as a pulse width, which leaves about six bits of it, and holds it
// until the next sample is due. No interpolation smooths the steps. What is heard then is that
// staircase through a small paper cone, which passes neither deep bass nor much treble.

#include <span>
#include <vector>

#include "pc/mix_source.h"

namespace pc {

// A second-order section (Butterworth high- or low-pass).
class Biquad {
public:
    static Biquad HighPass(double cutoff_hz, double rate_hz);
    static Biquad LowPass(double cutoff_hz, double rate_hz);
    float Process(float x);

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

class SpeakerOutput {
public:
    static constexpr int kLevels = 64;  // what a pulse width at the mixing rate resolves
    static constexpr double kConeHighPass_hz = 120.0;
    static constexpr double kConeLowPass_hz = 4300.0;
    static constexpr std::size_t kBlockFrames = 256;

    // `source` must mix without interpolation: the kit's samples as they are.
    SpeakerOutput(MixSource& source, int mixing_rate_hz, int device_rate_hz);

    // Audio thread: the next samples at the device rate. Never blocks or allocates.
    void Render(std::span<float> out);

    // One sample as the pulse width leaves it.
    static float Quantise(float sample);

private:
    float NextMixSample();

    MixSource& source_;
    int mixing_rate_hz_;
    int device_rate_hz_;
    long long phase_;  // device-rate steps into the held sample, scaled by the mixing rate
    float held_ = 0.0f;
    std::vector<float> block_;
    std::size_t block_position_;
    Biquad high_pass_;
    Biquad low_pass_;
};

}  // namespace pc
