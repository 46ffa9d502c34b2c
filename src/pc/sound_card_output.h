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
    // Mixed per pull, at the mixing rate: 25 ms, exactly 1,200 samples at 48 kHz, so the
    // priming below leaves a whole number of samples to drop (at other rates the drop is
    // rounded, a fraction of a sample early or late).
    static constexpr std::size_t kBlockFrames = 250;

    // Throws std::bad_alloc when the resampler cannot be set up (always, where the two rates
    // differ, in a build without one: VELOX_NO_RESAMPLER).
    SoundCardOutput(MixSource& source, int mixing_rate_hz, int device_rate_hz);
    ~SoundCardOutput();
    SoundCardOutput(const SoundCardOutput&) = delete;
    SoundCardOutput& operator=(const SoundCardOutput&) = delete;

    // Audio thread: the next samples at the device rate. Never blocks or allocates.
    void Render(std::span<float> out);

private:
    // The resampler designs its filters and grows its buffers over its first few seconds of
    // output, whatever the chunk sizes. Running it over this much silence before the music
    // starts keeps that work and every allocation out of the audio callback.
    static constexpr std::size_t kPrimingFrames = 240'000;  // 5 s at 48 kHz
    static constexpr std::size_t kPrimingChunkFrames = 4000;

    static std::size_t Pull(void* self, soxr_in_t* data, std::size_t wanted);
    void Prime();
    void Resample(std::span<float> out);

    MixSource& source_;
    soxr_t resampler_ = nullptr;  // none when the device runs at the mixing rate
    std::vector<float> block_;
    std::vector<float> scratch_;
    bool priming_ = false;
    std::size_t silence_to_drop_ = 0;  // what priming left in the resampler
};

}  // namespace pc
