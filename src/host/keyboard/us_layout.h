#pragma once
// Characters as the keys that type them on a US keyboard: a terminal gives characters, and
// the PC's keyboard is judged by the key, not the character.

#include <cstdint>
#include <optional>

namespace host {

// The make code of the key that types `character` (Enter for a line feed, the letter's key
// for Ctrl with a letter), if a US keyboard has one.
std::optional<std::uint8_t> ScanCodeForCharacter(char character);

}  // namespace host
