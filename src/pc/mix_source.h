#pragma once
// Where an output character gets its samples: the player's mix at the mixing rate, mono,
// full scale at +-1, handed over a block at a time.

#include <span>

namespace pc {

class MixSource {
public:
    virtual ~MixSource() = default;
    // Fills `block` with the next samples of the mix. Called on the audio thread: it must not
    // block or allocate.
    virtual void Mix(std::span<float> block) = 0;
};

}  // namespace pc
