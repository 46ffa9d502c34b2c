#include "pc/sound_card_output.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace pc {

SoundCardOutput::SoundCardOutput(MixSource& source, int mixing_rate_hz, int device_rate_hz)
    : source_(source), block_(kBlockFrames), scratch_(kPrimingChunkFrames) {
    // An output at the mixing rate itself (a browser's audio context can be opened at any
    // rate) takes the card's samples as they are.
    if (mixing_rate_hz == device_rate_hz) return;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(kQuality, 0);
    // One thread: the audio callback is no place to wake workers.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    resampler_ = soxr_create(double(mixing_rate_hz), double(device_rate_hz), 1, &error, &io,
                             &quality, &runtime);
    if (error == nullptr)
        error = soxr_set_input_fn(resampler_, &SoundCardOutput::Pull, this, kBlockFrames);
    if (error != nullptr) {
        soxr_delete(resampler_);
        throw std::bad_alloc();
    }
    Prime();
}

void SoundCardOutput::Prime() {
    priming_ = true;
    for (std::size_t done = 0; done < kPrimingFrames; done += scratch_.size()) Resample(scratch_);
    priming_ = false;
    // The silence read ahead is dropped before the first samples go out, so the music starts
    // as promptly as from a fresh resampler.
    silence_to_drop_ = static_cast<std::size_t>(std::llround(soxr_delay(resampler_)));
}

SoundCardOutput::~SoundCardOutput() {
    if (resampler_) soxr_delete(resampler_);
}

std::size_t SoundCardOutput::Pull(void* self, soxr_in_t* data, std::size_t) {
    auto& output = *static_cast<SoundCardOutput*>(self);
    if (output.priming_) {
        std::fill(output.block_.begin(), output.block_.end(), 0.0f);
    } else {
        output.source_.Mix(output.block_);
    }
    *data = output.block_.data();
    return output.block_.size();
}

void SoundCardOutput::Render(std::span<float> out) {
    if (!resampler_) {
        source_.Mix(out);
        return;
    }
    while (silence_to_drop_ > 0) {
        const std::size_t count = std::min(silence_to_drop_, scratch_.size());
        Resample(std::span(scratch_).first(count));
        silence_to_drop_ -= count;
    }
    Resample(out);
}

void SoundCardOutput::Resample(std::span<float> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t got = soxr_output(resampler_, out.data() + done, out.size() - done);
        if (got == 0) break;  // the resampler failed: the rest stays silent
        done += got;
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), 0.0f);
}

}  // namespace pc
