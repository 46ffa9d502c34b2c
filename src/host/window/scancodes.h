#pragma once
// SDL's key positions as the bytes of PC scan code set 1.

#include <SDL_scancode.h>

#include <cstdint>
#include <vector>

namespace host {

// The make code of the key at `position` (with its E0 prefix for a grey key); empty for a
// key a PC keyboard does not have. A release is the same with the break bit on the last byte.
std::vector<std::uint8_t> PcScanCode(SDL_Scancode position);

}  // namespace host
