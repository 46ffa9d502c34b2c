// One pass of the frame loop on the emulated PC with a virtual clock: the per-frame work
// and the machine's own overhead, without any waiting.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "driver/intro.h"
#include "effects/floor_grid.h"
#include "effects/floor_renderer.h"
#include "pc/services.h"
#include "screen/title.h"
#include "screen/video.h"
#include "test_machine.h"

static void BM_FramePass(benchmark::State& state) {
    TestMachine tm;
    BuildFloorFrames();
    SetVideoMode(kGraphicsMode);
    std::copy(TitlePicture.begin(), TitlePicture.end(), pc::VideoRam().begin());
    DrawFloor();
    currentFrame = gridOrigin;
    frameCounter = 1;
    direction = 2;
    for (auto _ : state) {
        StepFloor();
        UpdateFrame(currentFrame);
    }
    state.counters["passes/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramePass)->Unit(benchmark::kNanosecond);
