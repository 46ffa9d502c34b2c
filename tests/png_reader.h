/*
 * Reads a PNG through libpng into an IndexedPng holding width, height, colour type, palette, pHYs
 * density and a row-major pixel buffer of one byte per pixel. ReadIndexedPng opens a path and
 * passes the stream to ReadIndexedPngFrom, which callers can also use on a stream they already
 * hold. A missing file or a libpng error returns a default IndexedPng with ok false.
 */
#pragma once
// Reads back the 8-bit indexed PNGs that frame capture writes.

#include <png.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

struct IndexedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::array<std::uint8_t, 3>> palette;
    png_uint_32 phys_x = 0, phys_y = 0;
    int colour_type = -1;
    // Set only after every row has been read.
    bool ok = false;
};

inline IndexedPng ReadIndexedPngFrom(std::FILE* file) {
    IndexedPng image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on a read error. The structs are freed and an empty image with ok
    // false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return IndexedPng{};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    image.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries)) {
        for (int i = 0; i < entries; ++i)
            image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    }
    int unit = 0;
    png_get_pHYs(png, info, &image.phys_x, &image.phys_y, &unit);
    // Each row is read straight into the buffer at y * width, one byte per pixel.
    image.pixels.resize(std::size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        png_read_row(png, image.pixels.data() + y * image.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    image.ok = true;
    return image;
}

inline IndexedPng ReadIndexedPng(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return IndexedPng{};
    IndexedPng image = ReadIndexedPngFrom(file);
    std::fclose(file);
    return image;
}
