/*
 * Opens the file with libpng and reads its header into width, height, colour type and bit depth.
 * It decodes the rows into pixels only for 8-bit RGBA, so ok can be true while pixels is empty. A
 * file that does not open, or that libpng fails on, gives a default RgbaPng with ok false.
 */
#pragma once
// Reads back a true-colour PNG with alpha, such as the installed icons, as RGBA bytes.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct RgbaPng {
    int width = 0;
    int height = 0;
    int colour_type = -1;
    int bit_depth = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4, only for 8-bit RGBA files
    bool ok = false;
};

inline RgbaPng ReadRgbaPng(const std::string& path) {
    RgbaPng image;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) return image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any read error. The structs are freed, and the unique_ptr still
    // closes the file on return.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return RgbaPng{};
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    image.colour_type = png_get_color_type(png, info);
    image.bit_depth = png_get_bit_depth(png, info);
    if (image.colour_type == PNG_COLOR_TYPE_RGBA && image.bit_depth == 8) {
        // Each row is read straight into place at 4 bytes a pixel: at width 48, row y starts at
        // byte y × 192.
        image.pixels.resize(std::size_t(image.width) * image.height * 4);
        for (int y = 0; y < image.height; ++y) {
            png_read_row(png, image.pixels.data() + std::size_t(y) * image.width * 4, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    image.ok = true;
    return image;
}
