// preview_font: draws lines of text with a compiled 8x8 font (the make_rom_font output) into a
// greyscale PGM image, so glyphs can be judged by eye. Each line is drawn twice: first at full
// width, then as the title scroller shows it, taking only glyph columns 1, 3, 5 and 7 of each
// character (four pixels per character).
//
//   preview_font FONT.bin OUT.pgm "first line" ["second line" ...]
//
// Any image tool turns the PGM into a PNG and scales it up for viewing.

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphSize = 8;
constexpr int kGap = 4;  // blank pixel rows between the drawn strips
constexpr std::array<int, 4> kScrollerColumns = {1, 3, 5, 7};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: preview_font FONT.bin OUT.pgm LINE...\n";
        return 2;
    }
    std::array<std::uint8_t, 1024> font{};
    std::ifstream in(argv[1], std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(font.data()), font.size()) || in.get() != EOF) {
        std::cerr << "preview_font: " << argv[1] << " is not a 1,024-byte font\n";
        return 1;
    }
    std::vector<std::string> texts(argv + 3, argv + argc);
    std::size_t longest = 0;
    for (const auto& text : texts) longest = std::max(longest, text.size());

    const int width = static_cast<int>(longest) * kGlyphSize + 2 * kGap;
    const int height = static_cast<int>(texts.size()) * 2 * (kGlyphSize + kGap) + kGap;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height, 0);

    auto set = [&](int x, int y) { image[static_cast<std::size_t>(y) * width + x] = 255; };
    auto bit = [&](unsigned char code, int row, int column) {
        return (font[(code & 0x7F) * kGlyphSize + row] & (0x80u >> column)) != 0;
    };

    int top = kGap;
    for (const auto& text : texts) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto code = static_cast<unsigned char>(text[i]);
            for (int row = 0; row < kGlyphSize; ++row) {
                for (int column = 0; column < kGlyphSize; ++column) {
                    if (bit(code, row, column)) {
                        set(kGap + static_cast<int>(i) * kGlyphSize + column, top + row);
                    }
                }
                for (std::size_t k = 0; k < kScrollerColumns.size(); ++k) {
                    if (bit(code, row, kScrollerColumns[k])) {
                        set(kGap + static_cast<int>(i * kScrollerColumns.size() + k),
                            top + kGlyphSize + kGap + row);
                    }
                }
            }
        }
        top += 2 * (kGlyphSize + kGap);
    }

    std::ofstream out(argv[2], std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    if (!out.flush()) {
        std::cerr << "preview_font: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
