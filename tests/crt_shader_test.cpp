// The CRT shader, drawn off screen by Mesa's software renderer, against the CPU implementation
// that is the model's reference.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crt_test_pictures.h"
#include "egl_offscreen_context.h"
#include "host/monitor/crt_gl_program.h"
#include "host/monitor/crt_renderer.h"

namespace {

struct Difference {
    int largest = 0;
    double beyond_one = 0;  // share of channel values more than 1 apart
    double mean = 0;
};

Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference d;
    std::size_t beyond = 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int diff = std::abs(int(a[i]) - int(b[i]));
        d.largest = std::max(d.largest, diff);
        beyond += diff > 1;
        sum += diff;
    }
    d.beyond_one = double(beyond) / double(a.size());
    d.mean = sum / double(a.size());
    return d;
}

// Mesa's software renderer compiles the shader to machine code of its own, which allocates
// memory it keeps to the process's end from code that belongs to no library: LeakSanitizer
// reports it and no suppression can name it. The release build runs these tests.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif

TEST(CrtShader, DrawsWhatTheCpuImplementationDraws) {
    if (kLeakChecked) GTEST_SKIP() << "Mesa's compiled shaders leak past LeakSanitizer's reach";
    struct Case {
        const char* picture;
        int width;
        int height;
        host::CrtLevel level;
    };
    const Case cases[] = {
        {"title", 1280, 960, host::CrtLevel::kDoubleScan},
        {"title", 1600, 1200, host::CrtLevel::kFull},
        {"title", 3200, 2400, host::CrtLevel::kFull},  // with the shadow mask
        {"text", 1600, 1200, host::CrtLevel::kFull},
        {"text", 1120, 840, host::CrtLevel::kDoubleScan},
    };
    const RgbPicture title = TitleScreenPicture();
    const RgbPicture text = TextScreenPicture();
    for (const Case& c : cases) {
        const std::string name = std::string(c.picture) + " at " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height);
        const RgbPicture& picture = std::string(c.picture) == "title" ? title : text;
        host::CrtRenderer renderer;
        renderer.Configure(picture.width, picture.height, c.width, c.height);
        ASSERT_EQ(renderer.Level(), c.level) << name;
        std::vector<std::uint8_t> cpu(std::size_t(c.width) * c.height * 3);
        renderer.Render(picture.pixels.data(), picture.Pitch(), cpu.data(),
                        std::size_t(c.width) * 3);

        EglOffscreenContext context(c.width, c.height);
        ASSERT_TRUE(context.Ok()) << context.Error();
        host::CrtGlProgram program;
        program.Draw(renderer.Parameters(), picture.pixels.data(), picture.Pitch(), 0, 0);
        const std::vector<std::uint8_t> gpu = context.ReadRgb();

        const Difference d = Compare(cpu, gpu);
        // Both compute in single precision; the CPU looks the light up in tables where the
        // shader computes it, and skips weighing an edge column between equal neighbours.
        EXPECT_LE(d.largest, 4) << name;
        EXPECT_LT(d.beyond_one, 0.001) << name;
        EXPECT_LT(d.mean, 0.2) << name;
    }
}

TEST(CrtShader, DrawsThePictureWhereItIsPlaced) {
    if (kLeakChecked) GTEST_SKIP() << "Mesa's compiled shaders leak past LeakSanitizer's reach";
    // A window larger than the picture: the picture at an offset, the rest left as it was.
    const RgbPicture picture = TitleScreenPicture();
    const int width = 1600, height = 1200, margin_x = 40, margin_y = 24;
    host::CrtRenderer renderer;
    renderer.Configure(picture.width, picture.height, width, height);
    std::vector<std::uint8_t> cpu(std::size_t(width) * height * 3);
    renderer.Render(picture.pixels.data(), picture.Pitch(), cpu.data(), std::size_t(width) * 3);

    EglOffscreenContext context(width + 2 * margin_x, height + 2 * margin_y);
    ASSERT_TRUE(context.Ok()) << context.Error();
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    host::CrtGlProgram program;
    program.Draw(renderer.Parameters(), picture.pixels.data(), picture.Pitch(), margin_x, margin_y);
    const std::vector<std::uint8_t> window = context.ReadRgb();
    const int window_width = width + 2 * margin_x;
    std::vector<std::uint8_t> gpu;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row =
            &window[(std::size_t(y + margin_y) * window_width + margin_x) * 3];
        gpu.insert(gpu.end(), row, row + width * 3);
    }
    const Difference d = Compare(cpu, gpu);
    EXPECT_LE(d.largest, 4);
    EXPECT_LT(d.beyond_one, 0.001);
    const std::uint8_t* corner = &window[0];
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(corner[2], 255);
}

}  // namespace
