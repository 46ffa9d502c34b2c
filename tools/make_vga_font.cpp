// make_vga_font: compiles the readable 8x16 font source (assets/vga_font.txt) into the
// 4,096-byte table the emulated VGA adapter draws text mode with.
//
//   make_vga_font IN.txt OUT.bin
//
// The source format is glyph_source.h's, with 16 rows a glyph and one block for each of the
// 256 codes. A header's label is the character code page 437 shows for the code, in UTF-8
// between single quotes, then optionally its name after a space:
//
//   code 130 'é' latin small letter e with acute
//
// so a block that landed under the wrong code is caught. Codes 0 and 255 show as blank and
// have no character of their own to quote: their label is only the optional name.

#include <string>

#include "glyph_source.h"
#include "pc/code_page_437.h"

namespace {

std::string CheckLabel(int code, const std::string& label) {
    if (!label.empty() && label[0] != ' ') {
        return "a space must separate the code from its label";
    }
    if (code == 0 || code == 255) {
        if (label.find('\'') != std::string::npos) {
            return "code " + std::to_string(code) + " shows as blank: its label is a name only";
        }
        return "";
    }
    std::string character;
    pc::AppendUtf8(character, pc::kCodePage437[code]);
    const std::string expected = " '" + character + "'";
    if (label.compare(0, expected.size(), expected) != 0 ||
        (label.size() > expected.size() && label[expected.size()] != ' ')) {
        return "header of code " + std::to_string(code) +
               " must quote the character it shows:" + expected;
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    return glyph_source::RunCompiler(argc, argv, "make_vga_font", {.codes = 256, .rows = 16},
                                     CheckLabel);
}
