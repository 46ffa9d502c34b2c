#pragma once
// A sound card that mixes at a low rate (the kit asks for 10,000 Hz): its samples brought to
// the host device's rate by a band-limited resampler (libsoxr), so the output keeps the
// card's bandwidth and adds nothing of its own, whatever size the chunks are pulled in.

#include <soxr.h>

#include <span>
#include <vector>

#include "pc/mix_source.h"

namespace pc {

class SoundCardOutput {
public:
    // 20-bit precision, linear phase, the pass band flat to 91 % of the mixing rate's
    // Nyquist frequency: transparent for the card's sound at a fraction of a per cent of a core.
    static constexpr unsigned long kQuality = SOXR_HQ;
    static constexpr std::size_t kBlockFrames = 256;  // mixed per pull, at the mixing rate

    // Throws std::bad_alloc when the resampler cannot be set up.
    SoundCardOutput(MixSource& source, int mixing_rate_hz, int device_rate_hz);
    ~SoundCardOutput();
    SoundCardOutput(const SoundCardOutput&) = delete;
    SoundCardOutput& operator=(const SoundCardOutput&) = delete;

    // Audio thread: the next samples at the device rate. Never blocks; the resampler's
    // buffers reach their size in the first calls and allocate nothing after that.
    void Render(std::span<float> out);

private:
    static std::size_t Pull(void* self, soxr_in_t* data, std::size_t wanted);

    MixSource& source_;
    soxr_t resampler_ = nullptr;
    std::vector<float> block_;
};

}  // namespace pc
