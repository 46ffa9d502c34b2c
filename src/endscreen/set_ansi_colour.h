#pragma once
// The colour of the text that follows, for an ANSI console driver.

#include <cstdint>

// Writes ESC [ a ; b m to standard output as one output statement: both values in decimal,
// without leading zeros or padding. The end screen passes the colour first (30 + colour
// number) and the intensity second.
void SetAnsiColour(std::uint8_t a, std::uint8_t b);
