/*
 * Writes width x height pixels as an 8-bit RGBA, non-interlaced PNG through libpng, reporting
 * every failure as a message instead of throwing. The size check runs first, then the file is
 * opened, then libpng's structs are made. A libpng error jumps back to the setjmp point, which
 * frees both structs; the unique_ptr closes the file on every return.
 */
#include "tools/rgba_png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host {

namespace {
constexpr int kBytesPerPixel = 4;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

std::string WriteRgbaPng(const std::string& path, int width, int height,
                         const std::vector<std::uint8_t>& rgba) {
    // Sizes are multiplied as size_t so large pictures cannot overflow int, e.g. 1440 x 800 needs
    // 4,608,000 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != std::size_t(width) * std::size_t(height) * kBytesPerPixel) {
        return path + ": picture size does not match its pixels";
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return path + ": " + std::strerror(errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Also catches a failed png_create_write_struct, since info stays null then.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return path + ": out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return path + ": cannot write PNG";
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgba.data() + std::size_t(y) * width * kBytesPerPixel);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Flushing here reports buffered write errors, because the closer discards fclose's result.
    if (std::fflush(file.get()) != 0) return path + ": " + std::strerror(errno);
    return "";
}

}  // namespace host
