// A million passes of the frame loop (about four hours of intro) in one run: every pass keeps
// the scroller on its cycle and the walk on its grid, the twelve stars stay twelve, nothing
// is allocated as time goes by, and the run ends normally.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "current_directory.h"
#include "driver/intro.h"
#include "driver/random.h"
#include "effects/floor_grid.h"
#include "effects/scroll_text.h"
#include "effects/scroller.h"
#include "pc/services.h"
#include "run_velox.h"
#include "screen/layout.h"
#include "test_machine.h"

namespace {

constexpr int kPasses = 1'000'000;
constexpr int kFullCheckEvery = 997;
constexpr int kScrollCycle = 1192;

long ResidentPages() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident;
}

class Watch final : public pc::Probe {
public:
    explicit Watch(pc::Machine& m) : machine(m) {}
    void At(pc::ProbePoint point, int n) override {
        if (point == pc::ProbePoint::FrameLoopStart) {
            FloorFrame* node = gridOrigin;
            for (int r = 0; r < 16; ++r, node = node->south) {
                for (int c = 0; c < 16; ++c, node = node->east) grid.insert(node);
            }
            heap_used = machine.heap().Used();
        }
        if (point == pc::ProbePoint::PassStart && n == kPasses) {
            machine.SendKey(0x39);
            machine.SendKey(0x39 | 0x80);
        }
        if (point != pc::ProbePoint::PassEnd) return;
        ++passes;
        if (scrollColumn != 2 * (n % kScrollCycle)) ++faults.scroller;
        if (!grid.count(currentFrame)) ++faults.walk;
        if (n % kFullCheckEvery == 0) {
            const auto& screen = machine.vga().Memory();
            if (std::count(screen.begin(), screen.end(), kStarIndex) != 12) ++faults.stars;
            if (machine.heap().Used() != heap_used) ++faults.heap;
        }
        if (n == 10'000) pages_early = ResidentPages();
        if (n == kPasses) pages_late = ResidentPages();
    }

    pc::Machine& machine;
    std::set<const FloorFrame*> grid;
    std::size_t heap_used = 0;
    int passes = 0;
    struct {
        int scroller = 0, walk = 0, stars = 0, heap = 0;
    } faults;
    long pages_early = 0, pages_late = 0;
};

}  // namespace

TEST(Soak, AMillionPassesKeepEveryInvariantAndEndNormally) {
    ScratchDir dir;
    CurrentDirectory in_dir(dir.path());
    // The run time clears every variable before a program starts; other tests in this
    // process have used them.
    randomState = 0;
    scrollText.fill(0);
    TestMachine tm;
    Watch watch(tm.machine);
    tm.machine.AttachProbe(&watch);
    tm.machine.SendKey(0x31);  // "n" at the prompt
    int exit_code = -1;
    try {
        Intro();
    } catch (const pc::ProgramEnd& end) {
        exit_code = end.exit_code;
    }
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(watch.passes, kPasses);
    EXPECT_EQ(watch.faults.scroller, 0);
    EXPECT_EQ(watch.faults.walk, 0);
    EXPECT_EQ(watch.faults.stars, 0);
    EXPECT_EQ(watch.faults.heap, 0);
    // Resident memory may settle by a few pages, but it does not grow with time.
    EXPECT_LT(watch.pages_late - watch.pages_early, 64);
    EXPECT_NE(tm.console.output.find("Loader Coded By"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
