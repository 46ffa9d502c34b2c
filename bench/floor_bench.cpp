// The floor's start-up cost: the 256 palette frames and the one-time drawing.

#include <benchmark/benchmark.h>

#include <memory>

#include "effects/floor_grid.h"
#include "effects/floor_renderer.h"
#include "screen/video.h"
#include "test_machine.h"

static void BM_BuildFloorFrames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto tm = std::make_unique<TestMachine>();  // a fresh heap for every build
        state.ResumeTiming();
        BuildFloorFrames();
        benchmark::DoNotOptimize(gridOrigin);
        state.PauseTiming();
        tm.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildFloorFrames)->Unit(benchmark::kMicrosecond);

static void BM_DrawFloor(benchmark::State& state) {
    TestMachine tm;
    SetVideoMode(kGraphicsMode);
    for (auto _ : state) {
        DrawFloor();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawFloor)->Unit(benchmark::kMicrosecond);
