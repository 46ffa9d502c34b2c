#include "host/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/dac_colour.h"

namespace host {

namespace {
// Pixels per unit across and down: a pixel is 5 units wide for every 6 it is tall.
constexpr png_uint_32 kPixelsPerUnitX = 6;
constexpr png_uint_32 kPixelsPerUnitY = 5;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

std::string WriteScreenPng(const std::string& path, const pc::VideoMemory& pixels,
                           const pc::DacComponents& dac) {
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
    png_set_IHDR(png, info, pc::kScreenWidth, pc::kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[pc::Dac::kEntries];
    for (int i = 0; i < pc::Dac::kEntries; ++i) {
        palette[i] = {ExpandDacComponent(dac[3 * i]), ExpandDacComponent(dac[3 * i + 1]),
                      ExpandDacComponent(dac[3 * i + 2])};
    }
    png_set_PLTE(png, info, palette, pc::Dac::kEntries);
    png_set_pHYs(png, info, kPixelsPerUnitX, kPixelsPerUnitY, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        png_write_row(png, pixels.data() + y * pc::kScreenWidth);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0) return path + ": " + std::strerror(errno);
    return "";
}

}  // namespace host
