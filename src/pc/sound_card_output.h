#pragma once
// A sound card that mixes at a low rate (the kit asks for 10,000 Hz): its samples brought to
// the host device's rate by a band-limited resampler (libsamplerate), so the output keeps the
// card's bandwidth and adds nothing of its own, whatever size the chunks are pulled in.

#include <samplerate.h>

#include <span>
#include <vector>

#include "pc/mix_source.h"

namespace pc {

class SoundCardOutput {
public:
    static constexpr int kConverter = SRC_SINC_FASTEST;
    static constexpr std::size_t kBlockFrames = 256;  // mixed per pull, at the mixing rate

    // Throws std::bad_alloc when the resampler cannot be set up.
    SoundCardOutput(MixSource& source, int mixing_rate_hz, int device_rate_hz);
    ~SoundCardOutput();
    SoundCardOutput(const SoundCardOutput&) = delete;
    SoundCardOutput& operator=(const SoundCardOutput&) = delete;

    // Audio thread: the next samples at the device rate. Never blocks or allocates.
    void Render(std::span<float> out);

private:
    static long Pull(void* self, float** data);

    MixSource& source_;
    double ratio_;
    SRC_STATE* resampler_ = nullptr;
    std::vector<float> block_;
};

}  // namespace pc
