#include "host/png_writer.h"

#include <png.h>

#include <cstdint>
#include <new>

#include "host/dac_colour.h"
#include "host/output_file.h"

namespace host {

namespace {
// Pixels per unit across and down: a pixel is 5 units wide for every 6 it is tall.
constexpr png_uint_32 kPixelsPerUnitX = 6;
constexpr png_uint_32 kPixelsPerUnitY = 5;

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");  // no exception may cross libpng
    }
}

void NoFlush(png_structp) {}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeScreenPng(const pc::VideoMemory& pixels,
                                                         const pc::DacComponents& dac) {
    std::vector<std::uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &bytes, &AppendToVector, &NoFlush);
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
    return bytes;
}

std::string WriteScreenPng(const std::string& path, const pc::VideoMemory& pixels,
                           const pc::DacComponents& dac) {
    const auto bytes = EncodeScreenPng(pixels, dac);
    if (!bytes) return path + ": cannot encode the PNG (out of memory)";
    return WriteWholeFile(path, *bytes);
}

}  // namespace host
