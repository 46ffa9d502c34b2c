// Enlarging one frame on the CPU to the window sizes people use.

#include <benchmark/benchmark.h>

#include <vector>

#include "host/sharp_scaler.h"

static void BM_SharpScale(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = width * 3 / 4;
    // The 320 x 200 source has its top byte set in every pixel and the rest from the index times a
    // fixed multiplier, so neighbouring pixels differ.
    std::vector<std::uint32_t> source(320 * 200);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = 0xFF000000u | std::uint32_t(i * 2654435761u);
    std::vector<std::uint32_t> target(std::size_t(width) * std::size_t(height));
    host::SharpScaler scaler;
    scaler.Configure(320, 200, width, height);
    for (auto _ : state) {
        scaler.Scale(source.data(), target.data(), width);
        benchmark::ClobberMemory();
    }
    // Items are output pixels: at 1280 wide, 960 rows give 1,228,800 a frame.
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_SharpScale)->Arg(640)->Arg(960)->Arg(1280)->Arg(1440)->Unit(benchmark::kMicrosecond);
