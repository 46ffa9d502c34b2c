// compare_monitor_looks: the same screen in both looks of the monitor, side by side at 100 %:
// a PNG that --capture wrote, enlarged to the output size sharp and through the CRT model,
// the same crop of each with a black gap between, sharp on the left.
//
//   compare_monitor_looks CAPTURE.png WxH X Y CROP_WxH OUT.png
//
// CAPTURE.png is a 320 x 200 or 720 x 400 capture (palette or RGB); WxH the output size the
// crop is taken from, (X, Y) the crop's top-left corner in it.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/monitor/crt_renderer.h"
#include "host/monitor/sharp_scaler.h"
#include "tools/rgba_png_writer.h"

namespace {

constexpr int kGap_pixels = 8;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows of RGB8, no gaps
};

bool ReadPng(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

bool ReadSize(const char* text, int& width, int& height) {
    return std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0, crop_x = 0, crop_y = 0, crop_width = 0, crop_height = 0;
    Picture source;
    if (argc != 7 || !ReadSize(argv[2], width, height) ||
        std::sscanf(argv[3], "%d", &crop_x) != 1 || std::sscanf(argv[4], "%d", &crop_y) != 1 ||
        !ReadSize(argv[5], crop_width, crop_height) || crop_x < 0 || crop_y < 0 ||
        crop_x + crop_width > width || crop_y + crop_height > height) {
        std::cerr << "usage: compare_monitor_looks CAPTURE.png WxH X Y CROP_WxH OUT.png\n";
        return 2;
    }
    if (!ReadPng(argv[1], source) || !((source.width == 320 && source.height == 200) ||
                                       (source.width == 720 && source.height == 400))) {
        std::cerr << "compare_monitor_looks: " << argv[1] << " is no capture of the screen\n";
        return 1;
    }

    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < source.rgb.size(); i += 3) {
        words.push_back(0xFF000000u | std::uint32_t(source.rgb[i]) << 16 |
                        std::uint32_t(source.rgb[i + 1]) << 8 | source.rgb[i + 2]);
    }
    std::vector<std::uint32_t> sharp(std::size_t(width) * height);
    host::SharpScaler scaler;
    scaler.Configure(source.width, source.height, width, height);
    scaler.Scale(words.data(), sharp.data(), width);

    std::vector<std::uint8_t> crt(std::size_t(width) * height * 3);
    host::CrtRenderer model;
    model.Configure(source.width, source.height, width, height);
    if (model.Level() == host::CrtLevel::kSharp) {
        std::cerr << "compare_monitor_looks: at " << argv[2] << " the model is the sharp picture\n";
        return 1;
    }
    model.Render(source.rgb.data(), std::size_t(source.width) * 3, crt.data(),
                 std::size_t(width) * 3);

    const int out_width = 2 * crop_width + kGap_pixels;
    std::vector<std::uint8_t> out(std::size_t(out_width) * crop_height * 4, 0);
    for (int y = 0; y < crop_height; ++y) {
        for (int x = 0; x < crop_width; ++x) {
            const std::size_t at = std::size_t(crop_y + y) * width + std::size_t(crop_x + x);
            std::uint8_t* left = &out[(std::size_t(y) * out_width + x) * 4];
            std::uint8_t* right = left + std::size_t(crop_width + kGap_pixels) * 4;
            const std::uint32_t pixel = sharp[at];
            left[0] = std::uint8_t(pixel >> 16);
            left[1] = std::uint8_t(pixel >> 8);
            left[2] = std::uint8_t(pixel);
            for (int c = 0; c < 3; ++c) right[c] = crt[at * 3 + std::size_t(c)];
        }
    }
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 0xFF;
    const std::string error = host::WriteRgbaPng(argv[6], out_width, crop_height, out);
    if (!error.empty()) {
        std::cerr << "compare_monitor_looks: " << error << '\n';
        return 1;
    }
    return 0;
}
