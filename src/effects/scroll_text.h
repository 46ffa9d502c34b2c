#pragma once
// The scroller's text: the stored message, and the 299-position working copy the scroller
// renders from (positions 256..299 stay code 0 and scroll as blank characters).

#include <array>
#include <cstdint>

constexpr int kStoredScrollTextLength = 255;
constexpr int kScrollTextPositions = 299;

// The stored message, exactly 255 printable characters.
extern const std::array<std::uint8_t, kStoredScrollTextLength> storedScrollText;
// Positions 1..299; element 0 is unused so positions read as they count.
extern std::array<std::uint8_t, kScrollTextPositions + 1> scrollText;
