#include "host/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "host/dac_colour.h"
#include "host/text_renderer.h"

namespace host {

namespace {
// Pixels per unit across and down: a graphics pixel is 5 units wide for every 6 it is tall,
// a text pixel 20 for every 27 (a pixel's width is 1 / pixels per unit across).
struct PixelShape {
    png_uint_32 per_unit_x;
    png_uint_32 per_unit_y;
};
constexpr PixelShape kGraphicsPixel{6, 5};
constexpr PixelShape kTextPixel{27, 20};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string WriteIndexedPng(const std::string& path, int width, int height,
                            const std::uint8_t* pixels, std::span<const png_color> palette,
                            PixelShape shape) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return path + ": " + std::strerror(errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return path + ": out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return path + ": cannot write PNG";
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_set_pHYs(png, info, shape.per_unit_x, shape.per_unit_y, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + std::size_t(y) * std::size_t(width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0) return path + ": " + std::strerror(errno);
    return "";
}

}  // namespace

std::string WriteScreenPng(const std::string& path, const pc::VideoMemory& pixels,
                           const pc::DacComponents& dac) {
    png_color palette[pc::Dac::kEntries];
    for (int i = 0; i < pc::Dac::kEntries; ++i) {
        palette[i] = {ExpandDacComponent(dac[3 * i]), ExpandDacComponent(dac[3 * i + 1]),
                      ExpandDacComponent(dac[3 * i + 2])};
    }
    return WriteIndexedPng(path, pc::kScreenWidth, pc::kScreenHeight, pixels.data(), palette,
                           kGraphicsPixel);
}

std::string WriteTextPng(const std::string& path, const pc::TextScreen& screen, std::int64_t frame) {
    std::vector<std::uint8_t> pixels(kTextPixels);
    RenderText(screen, frame, pixels);
    png_color palette[kTextColours];
    for (int i = 0; i < kTextColours; ++i) {
        const auto& c = kTextPalette[std::size_t(i)];
        palette[i] = {ExpandDacComponent(c[0]), ExpandDacComponent(c[1]), ExpandDacComponent(c[2])};
    }
    return WriteIndexedPng(path, kTextWidth, kTextHeight, pixels.data(), palette, kTextPixel);
}

}  // namespace host
