// crt_model_picture: a picture of the monitor drawn through the CPU implementation of the CRT
// model, the reference that the browser test holds the page's WebGL canvas to.
//
//   crt_model_picture SOURCE.rgba WxH OUTPUT_WxH OUT.rgba
//
// SOURCE.rgba is the monitor's picture at its own size (W x H, 320 x 200 or 720 x 400) as raw
// RGBA bytes row by row, as a page's ImageData holds it; OUT.rgba the model's picture at the
// output size in the same form, alpha opaque. Prints the model's level at that size (sharp,
// double-scan or full); at sharp it writes nothing, as the model then draws nothing.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/monitor/crt_renderer.h"

namespace {

bool ParseSize(const std::string& text, int& width, int& height) {
    char x = 0;
    char rest = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) == 3 && x == 'x' &&
           width > 0 && height > 0;
}

const char* LevelName(host::CrtLevel level) {
    switch (level) {
        case host::CrtLevel::kSharp:
            return "sharp";
        case host::CrtLevel::kDoubleScan:
            return "double-scan";
        case host::CrtLevel::kFull:
            return "full";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    int source_width = 0, source_height = 0, width = 0, height = 0;
    if (argc != 5 || !ParseSize(argv[2], source_width, source_height) ||
        !ParseSize(argv[3], width, height)) {
        std::cerr << "usage: crt_model_picture SOURCE.rgba WxH OUTPUT_WxH OUT.rgba\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> rgba((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    const std::size_t count = std::size_t(source_width) * std::size_t(source_height);
    if (!in.is_open() || rgba.size() != count * 4) {
        std::cerr << argv[1] << ": not " << source_width << " x " << source_height
                  << " RGBA pixels\n";
        return 1;
    }
    std::vector<std::uint8_t> source(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) source[3 * i + std::size_t(c)] = rgba[4 * i + std::size_t(c)];
    }

    host::CrtRenderer renderer;
    try {
        renderer.Configure(source_width, source_height, width, height);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    std::cout << LevelName(renderer.Level()) << '\n';
    if (renderer.Level() == host::CrtLevel::kSharp) return 0;

    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    std::vector<std::uint8_t> rgb(pixels * 3);
    renderer.Render(source.data(), std::size_t(source_width) * 3, rgb.data(),
                    std::size_t(width) * 3);
    std::vector<std::uint8_t> out(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) out[4 * i + std::size_t(c)] = rgb[3 * i + std::size_t(c)];
        out[4 * i + 3] = 0xFF;
    }
    std::ofstream file(argv[4], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!file) {
        std::cerr << argv[4] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
