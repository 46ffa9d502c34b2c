/*
 * Maps a terminal character to the US key that types it by searching both layout tables from code
 * 1 upward, so the lowest matching code wins.
 */
#include "host/keyboard/us_layout.h"

#include "pc/keyboard.h"

namespace host {

namespace {
constexpr std::uint8_t kEnterKey = 0x1C;
}  // namespace

std::optional<std::uint8_t> ScanCodeForCharacter(char character) {
    if (character == '\n') return kEnterKey;
    // Tab, backspace and carriage return are kept as they are; other bytes 1 to 26 become letters,
    // e.g. 3 becomes 'c'.
    if (character >= 1 && character <= 26 && character != '\t' && character != '\b' &&
        character != '\r') {
        character = static_cast<char>('a' + character - 1);  // Ctrl with a letter
    }
    for (std::uint8_t code = 1; code <= pc::kUsLayoutLastCode; ++code) {
        if (pc::kUsLayoutPlain[code] == character || pc::kUsLayoutShifted[code] == character) {
            // A zero byte never matches.
            if (character != 0) return code;
        }
    }
    return std::nullopt;
}

}  // namespace host
