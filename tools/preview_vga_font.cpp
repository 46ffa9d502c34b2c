// preview_vga_font: shows a compiled 8x16 font (the make_vga_font output) as VGA text mode
// would, so its glyphs can be judged by eye: an 80 x 25 screen of 9 x 16 cells (the ninth
// column repeating the eighth for codes C0h..DFh) holding a table of all 256 glyphs, boxes
// of every line style, shades and blocks, and lines of text, drawn in the 16 text colours
// and enlarged SCALE_X times across and SCALE_Y times down into a PNG.
//
//   preview_vga_font FONT.bin OUT.png [SCALE_X [SCALE_Y]]
//
// 720 x 400 pixels fill a 4:3 screen, so each pixel is 1.35 times as tall as it is wide:
// scales 3 and 4 show the shape a monitor gives; 2 and 2 or 3 and 3 show the pixels square.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pc/code_page_437.h"
#include "pc/vga_font.h"
#include "tools/rgba_png_writer.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kMaxScale = 8;

// The text colours of the VGA's default palette, as 8-bit red, green, blue.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kTextColours = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

enum Colour : std::uint8_t {
    kBlack = 0,
    kBlue = 1,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kBrown = 6,
    kGrey = 7,
    kDarkGrey = 8,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kLightMagenta = 13,
    kYellow = 14,
    kWhite = 15,
};

struct Cell {
    std::uint8_t code = ' ';
    std::uint8_t foreground = kGrey;
    std::uint8_t background = kBlack;
};

using Screen = std::array<std::array<Cell, kColumns>, kRows>;

// Decodes UTF-8 text into the code page's bytes; a character the code page lacks shows as '?'.
std::vector<std::uint8_t> ToCodePage(const std::string& text) {
    std::vector<std::uint8_t> codes;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        std::uint8_t code = '?';
        for (int candidate = 1; candidate < 256; ++candidate) {
            if (pc::kCodePage437[candidate] == c) {
                code = static_cast<std::uint8_t>(candidate);
                break;
            }
        }
        codes.push_back(code);
    }
    return codes;
}

void Put(Screen& screen, int row, int column, const std::string& text,
         std::uint8_t foreground = kGrey, std::uint8_t background = kBlack) {
    for (std::uint8_t code : ToCodePage(text)) {
        if (column >= kColumns) break;
        screen[row][column++] = {code, foreground, background};
    }
}

void Fill(Screen& screen, int row, std::uint8_t background) {
    for (Cell& cell : screen[row]) cell = {' ', kGrey, background};
}

Screen SampleScreen() {
    Screen screen{};
    Fill(screen, 0, kBlue);
    Put(screen, 0, 2, "VELOX 8x16 VGA font", kYellow, kBlue);
    Put(screen, 0, 48, "all 256 codes of code page 437", kWhite, kBlue);

    // The table: code = row * 16 + column, one blank cell between neighbours.
    const std::string hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        screen[2][4 + 2 * i] = {static_cast<std::uint8_t>(hex[i]), kLightCyan, kBlack};
        screen[3 + i][1] = {static_cast<std::uint8_t>(hex[i]), kLightCyan, kBlack};
        for (int k = 0; k < 16; ++k) {
            screen[3 + i][4 + 2 * k] = {static_cast<std::uint8_t>(i * 16 + k), kWhite, kBlack};
        }
    }

    // Boxes in every line style, on the right.
    const int left = 39;
    Put(screen, 2, left, "╔══════════╦═════════╗ ┌─────┬────┐", kLightCyan);
    Put(screen, 3, left, "║ double   ║ ░▒▓█▓▒░ ║ │ one │ ┼┼ │", kLightCyan);
    Put(screen, 4, left, "╠══════════╬═════════╣ ├─────┼────┤", kLightCyan);
    Put(screen, 5, left, "║ ╬╬╬╬╬╬╬╬ ║ ╔╗ ╓╥╖  ║ │     │    │", kLightCyan);
    Put(screen, 6, left, "║ ╬╬╬╬╬╬╬╬ ║ ╚╝ ╙╨╜  ║ └─────┴────┘", kLightCyan);
    Put(screen, 7, left, "╚══════════╩═════════╝", kLightCyan);
    Put(screen, 8, left, "╒═════╤════╕ ╓─────╥────╖ ▄▄▄ ▀▀▀", kYellow);
    Put(screen, 9, left, "│ ╪╪╪ │    │ ║ ╫╫╫ ║    ║ ▌▐▌ ▐▌▐", kYellow);
    Put(screen, 10, left, "╞═════╪════╡ ╟─────╫────╢ ███ ▌ ▐", kYellow);
    Put(screen, 11, left, "╘═════╧════╛ ╙─────╨────╜ ▀▀▀ ▄▄▄", kYellow);

    // The group's name in block letters, on a shaded ground.
    for (int row = 12; row <= 16; ++row) {
        Put(screen, row, left, "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒", kBlue, kBlack);
    }
    Put(screen, 13, left + 3, "█   █ █▀▀▀ █    ▄▀▀▄ ▀▄ ▄▀", kLightMagenta, kBlue);
    Put(screen, 14, left + 3, "▀▄ ▄▀ █▀▀  █    █  █  ▄▀▄ ", kLightMagenta, kBlue);
    Put(screen, 15, left + 3, "  ▀   ▀▀▀▀ ▀▀▀▀  ▀▀  ▀   ▀", kMagenta, kBlue);

    // Text.
    Put(screen, 20, 1, "The quick brown fox jumps over the lazy dog. 0123456789 (){}[]<>", kGrey);
    Put(screen, 21, 1, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG! #$%&*+-=/\\|_~^`'\",.:;?@",
        kWhite);
    Put(screen, 22, 1, "Ça va? Übermäßig größer, naïve café, señor, Æsop æons, ¿Qué? ¡Sí! £5 ¥9",
        kLightGreen);
    Put(screen, 23, 1, "αßΓπΣσµτΦΘΩδ∞φε∩ ≡±≥≤⌠⌡÷≈°∙·√ⁿ² ■ ☺☻♥♦♣♠•◘○◙♂♀♪♫☼ ►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂",
        kYellow);
    Put(screen, 24, 0, " Press any key ", kBlack, kGrey);
    Put(screen, 24, 16, "     colour 6 is brown     ", kWhite, kBrown);
    Put(screen, 24, 44, " red ", kWhite, kRed);
    Put(screen, 24, 50, " cyan ", kBlack, kCyan);
    Put(screen, 24, 57, " dark grey ", kWhite, kDarkGrey);
    Put(screen, 24, 69, " light ", kLightRed, kLightBlue);
    return screen;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::cerr << "usage: preview_vga_font FONT.bin OUT.png [SCALE_X [SCALE_Y]]\n";
        return 2;
    }
    const int scale_x = argc > 3 ? std::atoi(argv[3]) : 2;
    const int scale_y = argc > 4 ? std::atoi(argv[4]) : scale_x;
    if (scale_x < 1 || scale_x > kMaxScale || scale_y < 1 || scale_y > kMaxScale) {
        std::cerr << "preview_vga_font: scales run from 1 to " << kMaxScale << "\n";
        return 2;
    }
    std::array<std::uint8_t, pc::kVgaFontSize> font{};
    std::ifstream in(argv[1], std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(font.data()), font.size()) || in.get() != EOF) {
        std::cerr << "preview_vga_font: " << argv[1] << " is not a 4,096-byte font\n";
        return 1;
    }

    const Screen screen = SampleScreen();
    const int width = kColumns * pc::kVgaCellColumns * scale_x;
    const int height = kRows * pc::kVgaFontGlyphRows * scale_y;
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < kRows * pc::kVgaFontGlyphRows; ++y) {
        const int row = y / pc::kVgaFontGlyphRows;
        const int line = y % pc::kVgaFontGlyphRows;
        for (int x = 0; x < kColumns * pc::kVgaCellColumns; ++x) {
            const Cell& cell = screen[row][x / pc::kVgaCellColumns];
            const std::uint8_t bits = font[cell.code * pc::kVgaFontGlyphRows + line];
            int column = x % pc::kVgaCellColumns;
            bool set = false;
            if (column < pc::kVgaGlyphColumns) {
                set = (bits & (0x80u >> column)) != 0;
            } else if (pc::RepeatsEighthColumn(cell.code)) {
                set = (bits & 0x01u) != 0;
            }
            const auto& colour = kTextColours[set ? cell.foreground : cell.background];
            for (int dy = 0; dy < scale_y; ++dy) {
                for (int dx = 0; dx < scale_x; ++dx) {
                    std::uint8_t* pixel =
                        &rgba[(std::size_t(y * scale_y + dy) * width + x * scale_x + dx) * 4];
                    pixel[0] = colour[0];
                    pixel[1] = colour[1];
                    pixel[2] = colour[2];
                    pixel[3] = 0xFF;
                }
            }
        }
    }
    const std::string error = host::WriteRgbaPng(argv[2], width, height, rgba);
    if (!error.empty()) {
        std::cerr << "preview_vga_font: " << error << "\n";
        return 1;
    }
    return 0;
}
