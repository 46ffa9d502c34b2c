// make_rom_font: compiles the readable 8x8 font source (assets/rom_font.txt) into the
// 1,024-byte table the emulated BIOS serves as its ROM font.
//
//   make_rom_font IN.txt OUT.bin
//
// The source format is glyph_source.h's, with 8 rows a glyph and one block for each code
// 0..127. A header's label: for printable codes 32..126 the character in single quotes
// (code 65 'A'); for the other codes an optional name of the glyph, after a space.

#include <string>

#include "glyph_source.h"

namespace {

std::string CheckLabel(int code, const std::string& label) {
    if (code >= 32 && code <= 126) {
        const std::string expected = std::string(" '") + static_cast<char>(code) + "'";
        if (label != expected) {
            return "header of printable code " + std::to_string(code) + " must end in" + expected;
        }
    } else if (!label.empty() && label[0] != ' ') {
        return "a space must separate the code from the glyph name";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    return glyph_source::RunCompiler(argc, argv, "make_rom_font", {.codes = 128, .rows = 8},
                                     CheckLabel);
}
