#include "pc/random.h"

std::uint32_t randomState;

namespace {
constexpr std::uint32_t kMultiplier = 0x08088405;  // 134,775,813
constexpr std::uint32_t kIncrement = 1;
}  // namespace

std::uint16_t RandomBelow(std::uint16_t n) {
    randomState = randomState * kMultiplier + kIncrement;
    // The top 16 bits of the 48-bit product of state and range.
    return static_cast<std::uint16_t>((std::uint64_t{randomState} * n) >> 32);
}
