#pragma once
// The mode 13h screen: mode switching and the vertical-retrace wait.

#include <cstdint>

constexpr std::uint8_t kTextMode = 0x03;      // 80 x 25 colour text
constexpr std::uint8_t kGraphicsMode = 0x13;  // 320 x 200, 256 colours

// BIOS int 10h, function 00h. Mode 13h clears video memory to index 0.
void SetVideoMode(std::uint8_t mode);
// Returns once the display is in vertical retrace; at once if it already is.
void WaitRetrace();
