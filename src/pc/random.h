#pragma once
// The program's only source of pseudo-random numbers: a 32-bit linear congruential
// generator that starts from 0 on every run and is never seeded.

#include <cstdint>

extern std::uint32_t randomState;

// A value in 0..n - 1 (0 when n is 0); every call advances the state once.
std::uint16_t RandomBelow(std::uint16_t n);
