// The start-up's precomputation: the floor's 256 palette frames, its one-time drawing and
// the scroller's bitmap, alone and together.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "effects/floor_grid.h"
#include "effects/floor_renderer.h"
#include "effects/scroll_text.h"
#include "effects/scroller.h"
#include "screen/video.h"
#include "test_machine.h"

// Each build starts on a new TestMachine, made and destroyed with the timer paused, so only
// BuildFloorFrames itself is timed.
static void BM_BuildFloorFrames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto tm = std::make_unique<TestMachine>();  // a fresh heap for every build
        state.ResumeTiming();
        BuildFloorFrames();
        // Marking gridOrigin as used keeps the build from being optimized away.
        benchmark::DoNotOptimize(gridOrigin);
        state.PauseTiming();
        tm.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildFloorFrames)->Unit(benchmark::kMicrosecond);

static void BM_DrawFloor(benchmark::State& state) {
    // One machine serves every pass and the graphics mode is set before the loop, so each pass
    // times only DrawFloor.
    TestMachine tm;
    SetVideoMode(kGraphicsMode);
    for (auto _ : state) {
        DrawFloor();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawFloor)->Unit(benchmark::kMicrosecond);

static void BM_BuildScrollBitmap(benchmark::State& state) {
    TestMachine tm;
    // The stored text goes into scrollText from its second element on, once and untimed, before
    // any bitmap is built from it.
    std::copy(storedScrollText.begin(), storedScrollText.end(), scrollText.begin() + 1);
    for (auto _ : state) {
        BuildScrollBitmap();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildScrollBitmap)->Unit(benchmark::kMicrosecond);

// Everything the start-up computes before the first frame, on a fresh machine each time.
static void BM_Precomputation(benchmark::State& state) {
    for (auto _ : state) {
        // Machine, mode and scroll text are set up untimed, then the three steps are timed
        // together in this order.
        state.PauseTiming();
        auto tm = std::make_unique<TestMachine>();
        SetVideoMode(kGraphicsMode);
        std::copy(storedScrollText.begin(), storedScrollText.end(), scrollText.begin() + 1);
        state.ResumeTiming();
        BuildFloorFrames();
        BuildScrollBitmap();
        DrawFloor();
        benchmark::ClobberMemory();
        state.PauseTiming();
        tm.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Precomputation)->Unit(benchmark::kMicrosecond);
