#include "effects/floor_grid.h"

#include <new>

#include "pc/services.h"
#include "pc/vga.h"
#include "screen/layout.h"
#include "screen/video.h"

FloorFrame* gridOrigin;

namespace {

// Where a failed node allocation is reported from.
constexpr pc::CodeAddress kGridAllocation = {0x1000, 0x02A4};

// Indexed [phase][slice], both from 1; used only while the frames are coloured.
bool FloorPattern[kPhases + 1][kDepthSlices + 1];

FloorFrame* NewNode() {
    return new (pc::GetMem(sizeof(FloorFrame), kGridAllocation)) FloorFrame{};
}

void SetSliceKind(int q, bool kind_a) {
    for (int s = 1; s <= kPhases; ++s) FloorPattern[s][q] = (s <= kPhases / 2) == kind_a;
}

// Kind A: phases 1..8 set; kind B: phases 9..16 set. Grid row R starts slice q as kind A
// exactly when (q + R - 1) mod 16 < 8, filled in two runs of slices.
void SetUpPattern(int R) {
    if (R <= 8) {
        for (int q = 1; q <= 8 - R; ++q) SetSliceKind(q, true);
        for (int q = 9 - R; q <= 8; ++q) SetSliceKind(q, false);
    } else {
        for (int q = 1; q <= 16 - R; ++q) SetSliceKind(q, false);
        for (int q = 17 - R; q <= 8; ++q) SetSliceKind(q, true);
    }
}

// Each slice holds two runs of 8, so moving the two run boundaries shifts it one phase on.
void TurnPattern(int C) {
    const std::int16_t t = WrapGridIndex(static_cast<std::int16_t>(C + 7));
    for (int q = 1; q <= kDepthSlices; ++q) {
        FloorPattern[C][q] = FloorPattern[WrapGridIndex(static_cast<std::int16_t>(C - 1))][q];
        FloorPattern[WrapGridIndex(static_cast<std::int16_t>(t + 1))][q] = FloorPattern[t][q];
    }
}

void WriteColours(FloorFrame* node) {
    for (int q = 1; q <= kDepthSlices; ++q) {
        for (int s = 1; s <= kPhases; ++s) {
            const int entry = kPhases * (q - 1) + s;
            const FloorColour& colour = FloorPattern[s][q] ? kFloorLight : kFloorDark;
            node->colours[3 * (entry - 1)] = colour.red;
            node->colours[3 * (entry - 1) + 1] = colour.green;
            node->colours[3 * (entry - 1) + 2] = colour.blue;
        }
    }
}

}  // namespace

std::int16_t WrapGridIndex(std::int16_t v) {
    if (v > kGridSize) return static_cast<std::int16_t>(v - kGridSize);
    if (v <= 0) return static_cast<std::int16_t>(v + kGridSize);
    return v;
}

void BuildFloorGrid() {
    gridOrigin = nullptr;
    FloorFrame* previousRowFirst = nullptr;
    for (int R = 1; R <= kGridSize; ++R) {
        FloorFrame* rowFirst = nullptr;
        FloorFrame* previous = nullptr;
        FloorFrame* above = previousRowFirst;
        for (int C = 1; C <= kGridSize; ++C) {
            FloorFrame* node = NewNode();
            if (gridOrigin == nullptr) gridOrigin = node;
            if (rowFirst == nullptr) rowFirst = node;
            if (previous != nullptr) {
                previous->east = node;
                node->west = previous;
            }
            previous = node;
            if (above != nullptr) {
                node->north = above;
                above->south = node;
                above = above->east;
            }
        }
        previous->east = rowFirst;
        rowFirst->west = previous;
        previousRowFirst = rowFirst;
    }
    // Close the columns: row 16 leads south to row 1.
    FloorFrame* last = previousRowFirst;
    FloorFrame* first = gridOrigin;
    for (int C = 1; C <= kGridSize; ++C) {
        last->south = first;
        first->north = last;
        last = last->east;
        first = first->east;
    }
}

void BuildFloorFrames() {
    BuildFloorGrid();
    FloorFrame* node = gridOrigin;
    for (int R = 1; R <= kGridSize; ++R) {
        SetUpPattern(R);
        for (int C = 1; C <= kGridSize; ++C) {
            TurnPattern(C);
            WriteColours(node);
            node = node->east;
        }
        node = node->south;
    }
}

void UploadFloorFrame(const FloorFrame* frame) {
    WaitRetrace();
    pc::PortOut(pc::kPortDacWriteIndex, kFloorFirstIndex);
    for (std::uint8_t component : frame->colours) pc::PortOut(pc::kPortDacData, component);
}
