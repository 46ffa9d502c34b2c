/*
 * Encodes a screen as an 8-bit palette PNG in memory, and can write it to a file. The screen path
 * widens the DAC into a palette and passes the frame buffer as it is. The text path first renders
 * the text screen for `frame` and uses the fixed text palette. Both go through EncodeIndexedPng,
 * and the Write functions hand its bytes to WriteWholeFile or report that encoding failed.
 */
#include "host/png_writer.h"

#include <png.h>

#include <cstdint>
#include <new>
#include <span>

#include "host/dac_colour.h"
#include "host/output_file.h"
#include "host/text_renderer.h"

namespace host {

namespace {
// Pixels per unit across and down: a graphics pixel is 5 units wide for every 6 it is tall,
// a text pixel 20 for every 27 (a pixel's width is 1 / pixels per unit across).
struct PixelShape {
    png_uint_32 per_unit_x;
    png_uint_32 per_unit_y;
};
// Worked: 6 per unit across and 5 down make a graphics pixel 1/6 by 1/5 of a unit, so its width to
// height is 5:6; 27 and 20 give 20:27.
constexpr PixelShape kGraphicsPixel{6, 5};
constexpr PixelShape kTextPixel{27, 20};

// Appends each encoded chunk to the vector given to png_set_write_fn; png_error jumps back to the
// setjmp in EncodeIndexedPng.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");  // no exception may cross libpng
    }
}

void NoFlush(png_structp) {}

// Expects `pixels` to hold `height` rows of `width` bytes each, with no padding, every byte an
// index into `palette`.
std::optional<std::vector<std::uint8_t>> EncodeIndexedPng(int width, int height,
                                                          const std::uint8_t* pixels,
                                                          std::span<const png_color> palette,
                                                          PixelShape shape) {
    std::vector<std::uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    // Reached a second time, with a nonzero value, when libpng reports an error after this point,
    // including the out-of-memory one from AppendToVector; the bytes written so far are dropped.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &bytes, &AppendToVector, &NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_set_pHYs(png, info, shape.per_unit_x, shape.per_unit_y, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels + std::size_t(y) * std::size_t(width));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::string WritePng(const std::string& path,
                     const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return path + ": cannot encode the PNG (out of memory)";
    return WriteWholeFile(path, *bytes);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeScreenPng(const pc::VideoMemory& pixels,
                                                         const pc::DacComponents& dac) {
    // The DAC keeps red, green and blue of entry i at 3i, 3i+1 and 3i+2; each 6-bit value is
    // widened to 8 bits, so 63 becomes 255 and 32 becomes 130.
    png_color palette[pc::Dac::kEntries];
    for (int i = 0; i < pc::Dac::kEntries; ++i) {
        palette[i] = {ExpandDacComponent(dac[3 * i]), ExpandDacComponent(dac[3 * i + 1]),
                      ExpandDacComponent(dac[3 * i + 2])};
    }
    return EncodeIndexedPng(pc::kScreenWidth, pc::kScreenHeight, pixels.data(), palette,
                            kGraphicsPixel);
}

std::optional<std::vector<std::uint8_t>> EncodeTextPng(const pc::TextScreen& screen,
                                                       std::int64_t frame) {
    std::vector<std::uint8_t> pixels(kTextPixels);
    RenderText(screen, frame, pixels);
    png_color palette[kTextColours];
    for (int i = 0; i < kTextColours; ++i) {
        const auto& c = kTextPalette[std::size_t(i)];
        palette[i] = {ExpandDacComponent(c[0]), ExpandDacComponent(c[1]), ExpandDacComponent(c[2])};
    }
    return EncodeIndexedPng(kTextWidth, kTextHeight, pixels.data(), palette, kTextPixel);
}

std::string WriteScreenPng(const std::string& path, const pc::VideoMemory& pixels,
                           const pc::DacComponents& dac) {
    return WritePng(path, EncodeScreenPng(pixels, dac));
}

std::string WriteTextPng(const std::string& path, const pc::TextScreen& screen,
                         std::int64_t frame) {
    return WritePng(path, EncodeTextPng(screen, frame));
}

}  // namespace host
