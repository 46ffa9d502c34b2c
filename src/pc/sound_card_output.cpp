#include "pc/sound_card_output.h"

#include <algorithm>
#include <new>

namespace pc {

SoundCardOutput::SoundCardOutput(MixSource& source, int mixing_rate_hz, int device_rate_hz)
    : source_(source),
      ratio_(double(device_rate_hz) / double(mixing_rate_hz)),
      block_(kBlockFrames) {
    int error = 0;
    resampler_ = src_callback_new(&SoundCardOutput::Pull, kConverter, 1, &error, this);
    if (resampler_ == nullptr) throw std::bad_alloc();
}

SoundCardOutput::~SoundCardOutput() {
    src_delete(resampler_);
}

long SoundCardOutput::Pull(void* self, float** data) {
    auto& output = *static_cast<SoundCardOutput*>(self);
    output.source_.Mix(output.block_);
    *data = output.block_.data();
    return static_cast<long>(output.block_.size());
}

void SoundCardOutput::Render(std::span<float> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const long got = src_callback_read(resampler_, ratio_, static_cast<long>(out.size() - done),
                                           out.data() + done);
        if (got <= 0) break;  // the resampler failed: the rest stays silent
        done += static_cast<std::size_t>(got);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), 0.0f);
}

}  // namespace pc
