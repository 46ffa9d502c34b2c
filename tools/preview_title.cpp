// preview_title: renders the stored title picture as the title screen first shows it, before
// any effect runs, into a 320 x 200 PNG.
//
//   preview_title PICTURE PALETTE OUT.png
//
// PICTURE is the 49,600-byte title picture (320 x 155 palette indices), PALETTE the 768-byte
// title palette (6-bit red, green, blue). The picture fills rows 0..154; rows 155..199 are
// black. A 6-bit DAC value c becomes the 8-bit (c << 2) | (c >> 4). The PNG's pHYs chunk gives
// the 5:6 pixel shape of 320 x 200 shown at 4:3, so viewers that honour it show it right.
//
// Build: g++ -std=c++20 -O2 -Wall -Wextra preview_title.cpp -lpng -o preview_title

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kPictureRows = 155;
constexpr std::size_t kPictureBytes = kScreenWidth * kPictureRows;
constexpr std::size_t kPaletteBytes = 768;

std::uint8_t DacToEightBits(std::uint8_t c) {
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

bool ReadExactly(const char* path, std::size_t size, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::cerr << "preview_title: cannot read " << path << '\n';
        return false;
    }
    if (bytes.size() != size) {
        std::cerr << "preview_title: " << path << " holds " << bytes.size() << " bytes, not "
                  << size << '\n';
        return false;
    }
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool WritePng(const char* path, const std::vector<std::uint8_t>& rgb) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file) {
        std::cerr << "preview_title: cannot create " << path << '\n';
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::cerr << "preview_title: libpng failed writing " << path << '\n';
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Pixels per unit across and down: a pixel is 5 wide for 6 high.
    png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * kScreenWidth * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: preview_title PICTURE PALETTE OUT.png\n";
        return 2;
    }
    std::vector<std::uint8_t> picture;
    std::vector<std::uint8_t> palette;
    if (!ReadExactly(argv[1], kPictureBytes, picture) ||
        !ReadExactly(argv[2], kPaletteBytes, palette)) {
        return 1;
    }
    std::vector<std::uint8_t> rgb(kScreenWidth * kScreenHeight * 3, 0);
    for (std::size_t i = 0; i < kPictureBytes; ++i) {
        for (int component = 0; component < 3; ++component) {
            rgb[3 * i + component] = DacToEightBits(palette[3 * picture[i] + component]);
        }
    }
    return WritePng(argv[3], rgb) ? 0 : 1;
}
