#pragma once
// A 6-bit DAC component as an 8-bit colour component: the top six bits are the value and the
// bottom two repeat its top bits, so 0 stays 0 and 63 becomes 255.

#include <cstdint>

namespace host {

constexpr std::uint8_t ExpandDacComponent(std::uint8_t c) {
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

}  // namespace host
