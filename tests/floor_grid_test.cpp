/*
 * Tests the grid that BuildFloorFrames leaves at gridOrigin: 256 FloorFrame nodes linked east,
 * west, north and south into a 16 by 16 torus. Each node holds red, green and blue for 128
 * entries, 8 slices of 16 phases, each light or dark. Node walks to a node and Light reads one
 * entry, so the checks can name nodes by row and column. Other tests cover WrapGridIndex, the heap
 * layout and its overflow, and the port writes of UploadFloorFrame.
 */
#include "effects/floor_grid.h"

#include <gtest/gtest.h>

#include <set>

#include "pc/services.h"
#include "test_machine.h"

namespace {

// Rows and columns count from 1; the walk takes R-1 steps south, then C-1 east, so Node(1, 1) is
// the origin itself.
FloorFrame* Node(int R, int C) {
    FloorFrame* node = gridOrigin;
    for (int r = 1; r < R; ++r) node = node->south;
    for (int c = 1; c < C; ++c) node = node->east;
    return node;
}

bool Light(const FloorFrame* node, int q, int s) {
    // Entries count from 1. For example, slice 2, phase 3 is entry 19, whose colour sits at
    // colours[54..56].
    const int e = 16 * (q - 1) + s;
    const std::uint8_t* rgb = &node->colours[3 * (e - 1)];
    if (rgb[0] == kFloorLight.red && rgb[1] == kFloorLight.green && rgb[2] == kFloorLight.blue)
        return true;
    // A colour that is neither light nor dark fails here and then counts as dark.
    EXPECT_TRUE(rgb[0] == kFloorDark.red && rgb[1] == kFloorDark.green &&
                rgb[2] == kFloorDark.blue);
    return false;
}

// The phases that are light in slice q, as a string of 16 flags, phase 1 first.
std::string SliceLights(const FloorFrame* node, int q) {
    std::string lights;
    for (int s = 1; s <= 16; ++s) lights += Light(node, q, s) ? '#' : '.';
    return lights;
}

class FloorGrid : public ::testing::Test {
protected:
    // The body runs after tm is built, so the grid lands on this test's machine.
    FloorGrid() { BuildFloorFrames(); }
    TestMachine tm;
};

}  // namespace

TEST(WrapGridIndex, FoldsOnceIntoOneToSixteen) {
    // One fold of 16 either way: 0 becomes 16, 17 becomes 1 and 23 becomes 7.
    const std::pair<int, int> cases[] = {{0, 16}, {1, 1}, {8, 8}, {16, 16}, {17, 1}, {23, 7}};
    for (const auto& [v, wrapped] : cases) EXPECT_EQ(WrapGridIndex(std::int16_t(v)), wrapped) << v;
}

TEST_F(FloorGrid, IsATorusOf256SeparateNodesWithCommutingLinks) {
    std::set<FloorFrame*> nodes;
    for (int R = 1; R <= 16; ++R) {
        for (int C = 1; C <= 16; ++C) {
            FloorFrame* n = Node(R, C);
            nodes.insert(n);
            EXPECT_EQ(n->east->west, n);
            EXPECT_EQ(n->west->east, n);
            EXPECT_EQ(n->south->north, n);
            EXPECT_EQ(n->north->south, n);
            EXPECT_EQ(n->north->east, n->east->north);
            EXPECT_EQ(n->south->west, n->west->south);
            // After 1 to 15 moves no walker may be home, and after the 16th each must be, so every
            // row and column ring has exactly 16 nodes.
            FloorFrame* walkers[4] = {n, n, n, n};
            for (int step = 0; step < 16; ++step) {
                walkers[0] = walkers[0]->east;
                walkers[1] = walkers[1]->west;
                walkers[2] = walkers[2]->north;
                walkers[3] = walkers[3]->south;
                if (step < 15) {
                    for (FloorFrame* w : walkers) EXPECT_NE(w, n);
                }
            }
            for (FloorFrame* w : walkers) EXPECT_EQ(w, n);
        }
    }
    EXPECT_EQ(nodes.size(), 256u);
    EXPECT_EQ(Node(1, 1)->north, Node(16, 1));
    EXPECT_EQ(Node(1, 16)->east, Node(1, 1));
}

TEST_F(FloorGrid, NodesAreAllocatedOneByOneRowByRowFromTheOrigin) {
    // The heap hands out blocks front to back, so allocation order shows in the addresses.
    const std::size_t block =
        (sizeof(FloorFrame) + pc::Heap::kGranule - 1) / pc::Heap::kGranule * pc::Heap::kGranule;
    const auto base = reinterpret_cast<std::uintptr_t>(gridOrigin);
    for (int R = 1; R <= 16; ++R) {
        for (int C = 1; C <= 16; ++C) {
            // Node(R, C) lies (R-1)*16+(C-1) blocks past the origin, a block being
            // sizeof(FloorFrame) rounded up to a granule; for example, Node(2, 3) is 18 blocks on.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Node(R, C)) - base,
                      std::uintptr_t((R - 1) * 16 + (C - 1)) * block);
        }
    }
    // The build allocates nothing besides the 256 nodes.
    EXPECT_EQ(tm.machine.heap().Used(), 256 * block);
}

TEST_F(FloorGrid, NamedNodesShowTheirPatterns) {
    struct Case {
        int R, C, q;
        const char* lights;
    };
    // Moving one column east shifts the run of 8 light phases one phase later, and one row south
    // gives what the slice after it shows.
    const Case cases[] = {
        {1, 1, 1, ".########......."},   {1, 1, 7, ".########......."},
        {1, 1, 8, "#........#######"},   {1, 2, 1, "..########......"},
        {1, 2, 8, "##........######"},   {2, 1, 6, ".########......."},
        {2, 1, 7, "#........#######"},   {8, 8, 3, "########........"},
        {16, 16, 8, "########........"}, {9, 16, 1, "........########"},
        {9, 16, 8, "########........"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SliceLights(Node(c.R, c.C), c.q), c.lights)
            << c.R << "," << c.C << " slice " << c.q;
    }
}

TEST_F(FloorGrid, EveryNodeFollowsTheCheckerboardRuleWithSixtyFourOfEach) {
    auto mod16 = [](int v) { return ((v % 16) + 16) % 16; };
    for (int R = 1; R <= 16; ++R) {
        for (int C = 1; C <= 16; ++C) {
            int lights = 0;
            for (int q = 1; q <= 8; ++q) {
                for (int s = 1; s <= 16; ++s) {
                    // A phase is light when both terms fall in the same half. For R = C = q = 1,
                    // q-1+R = 1 is low, so phases 2 to 9 (s-1-C from 0 to 7) are light, as in the
                    // first named case.
                    const bool expected = (mod16(s - 1 - C) < 8) == (mod16(q - 1 + R) < 8);
                    EXPECT_EQ(Light(Node(R, C), q, s), expected)
                        << R << "," << C << " " << q << "," << s;
                    lights += expected;
                }
            }
            // In each slice exactly 8 of the 16 phases match, so the 8 slices give 64.
            EXPECT_EQ(lights, 64);
        }
    }
}

TEST(FloorGridHeap, AGridThatDoesNotFitEndsTheProgramWithHeapOverflow) {
    TestMachine tm(100'000);
    try {
        BuildFloorFrames();
        FAIL() << "the grid was built in a heap too small for it";
    } catch (const pc::ProgramEnd& end) {
        EXPECT_EQ(end.exit_code, 203);
    }
    EXPECT_EQ(tm.console.direct, "Runtime error 203 at 1000:02A4.\r\n");
}

TEST(FloorUpload, WaitsForRetraceThenWritesOnlyEntriesOneTo128) {
    TestMachine tm;
    BuildFloorFrames();
    std::vector<pc::PortAccess> log;
    tm.machine.AttachBusLog(&log);
    const auto before = tm.machine.vga().dac().Components();
    UploadFloorFrame(gridOrigin->east);
    ASSERT_GE(log.size(), 386u);
    EXPECT_EQ(log[0].port, pc::kPortInputStatus1);
    // The index write is followed by 384 data writes, 3 for each of the 128 entries, so it sits
    // 385 from the end. The minimum of 386 leaves room for at least one status read before it.
    const auto& index_write = log[log.size() - 385];
    EXPECT_EQ(index_write.port, pc::kPortDacWriteIndex);
    EXPECT_EQ(index_write.value, 1);
    EXPECT_TRUE(pc::Vga::InRetrace(index_write.bus_time));
    const auto& after = tm.machine.vga().dac().Components();
    // Component 3k is entry k's red, so entries 1 to 128 fill components 3 to 386. Entry 0 and
    // everything from 129 on must be unchanged.
    EXPECT_TRUE(
        std::equal(after.begin() + 3, after.begin() + 387, gridOrigin->east->colours.begin()));
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 3, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 387, after.end(), before.begin() + 387));
}
