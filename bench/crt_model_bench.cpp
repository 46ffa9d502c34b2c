// The CRT model: the CPU implementation's speed in output megapixels a second, and the
// shader's cost per frame under Mesa's software renderer (llvmpipe, no GPU).

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>
#include <vector>

#include "crt_test_pictures.h"
#include "egl_offscreen_context.h"
#include "host/monitor/crt_gl_program.h"
#include "host/monitor/crt_renderer.h"

namespace {

// The CPU time of the whole process, llvmpipe's rendering threads included.
double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

const RgbPicture& Picture(bool text) {
    static const RgbPicture title = TitleScreenPicture();
    static const RgbPicture screen = TextScreenPicture();
    return text ? screen : title;
}

// Arguments: output width, 4:3 height; 1 for the text screen, 0 for the title screen.
void BM_CrtCpu(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = width * 3 / 4;
    const RgbPicture& picture = Picture(state.range(1) != 0);
    host::CrtRenderer renderer;
    renderer.Configure(picture.width, picture.height, width, height);
    std::vector<std::uint8_t> target(std::size_t(width) * height * 3);
    for (auto _ : state) {
        renderer.Render(picture.pixels.data(), picture.Pitch(), target.data(),
                        std::size_t(width) * 3);
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * width * height / 1e6,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CrtCpu)->Args({1600, 0})->Args({3200, 0})->Args({1600, 1})->Args({1200, 0})->Unit(
    benchmark::kMillisecond);

// The same, its rows shared by two threads, as the video export can draw them: real time.
void BM_CrtCpuTwoThreads(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = width * 3 / 4;
    const RgbPicture& picture = Picture(state.range(1) != 0);
    host::CrtRenderer renderer;
    renderer.Configure(picture.width, picture.height, width, height);
    const std::size_t pitch = std::size_t(width) * 3;
    std::vector<std::uint8_t> target(pitch * height);
    for (auto _ : state) {
        renderer.BeginFrame(picture.pixels.data(), picture.Pitch());
        std::thread lower([&] { renderer.RenderRows(target.data(), pitch, height / 2, height); });
        renderer.RenderRows(target.data(), pitch, 0, height / 2);
        lower.join();
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * width * height / 1e6,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CrtCpuTwoThreads)
    ->Args({1600, 0})
    ->Args({1600, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: output width, 4:3 height; 1 to draw the full model even where the size would
// choose a lighter level (960 x 720 shows the sharp picture), as the cost's upper bound.
void BM_CrtShader(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = width * 3 / 4;
    const RgbPicture& picture = Picture(false);
    host::CrtParameters parameters =
        host::MakeCrtParameters(picture.width, picture.height, width, height);
    if (state.range(1) != 0) parameters.level = host::CrtLevel::kFull;
    EglOffscreenContext context(width, height);
    if (!context.Ok()) {
        state.SkipWithError(context.Error().c_str());
        return;
    }
    host::CrtGlProgram program;
    program.Draw(parameters, picture.pixels.data(), picture.Pitch(), 0, 0);
    glFinish();
    const double cpu_before_ms = ProcessCpuMs();
    for (auto _ : state) {
        program.Draw(parameters, picture.pixels.data(), picture.Pitch(), 0, 0);
        glFinish();
    }
    state.counters["process_cpu_ms"] =
        (ProcessCpuMs() - cpu_before_ms) / double(state.iterations());
    state.SetLabel(context.Renderer());
}
BENCHMARK(BM_CrtShader)
    ->Args({960, 1})
    ->Args({1280, 0})
    ->Args({1600, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
