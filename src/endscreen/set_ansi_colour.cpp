/*
 * Builds the whole escape sequence before writing, so it goes out in one write.
 */
#include "endscreen/set_ansi_colour.h"

#include <string>

#include "pc/services.h"

void SetAnsiColour(std::uint8_t a, std::uint8_t b) {
    const std::string sequence = "\x1b[" + std::to_string(a) + ";" + std::to_string(b) + "m";
    pc::WriteText(sequence);
}
