// Per-frame cost of the scroller step and the star moves on the title screen.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "effects/floor_renderer.h"
#include "effects/scroll_text.h"
#include "effects/scroller.h"
#include "effects/stars.h"
#include "pc/random.h"
#include "pc/services.h"
#include "screen/title.h"
#include "screen/video.h"
#include "test_machine.h"

namespace {

// The screen as the frame loop finds it: picture, floor, scroll bitmap built, stars placed.
struct TitleScreen {
    TitleScreen() {
        std::copy(storedScrollText.begin(), storedScrollText.end(), scrollText.begin() + 1);
        BuildScrollBitmap();
        SetVideoMode(kGraphicsMode);
        std::copy(TitlePicture.begin(), TitlePicture.end(), pc::VideoRam().begin());
        DrawFloor();
        scrollColumn = 0;
        randomState = 0;
        PlaceStars(stars);
    }
    TestMachine tm;
};

void BM_ScrollStep(benchmark::State& state) {
    TitleScreen screen;
    for (auto _ : state) {
        ScrollStep();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kNanosecond);

// The stars as they run: most frames make 12 moves; after a run past the end of a row the
// pass restarts, and such frames make up to a few dozen.
void BM_MoveStars(benchmark::State& state) {
    TitleScreen screen;
    for (auto _ : state) {
        MoveStars(stars);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MoveStars)->Unit(benchmark::kNanosecond);

}  // namespace
