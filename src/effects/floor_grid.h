#pragma once
// The floor's palette frames: 256 sets of 128 colours, one for each offset of the
// checkerboard against the fixed floor pixels, kept as a 16 x 16 grid whose rows and
// columns wrap round. One step along a link moves the checkerboard by a sixteenth of its
// period; the floor moves by uploading another frame's colours, never by redrawing.
//
// Colour index 16 (q - 1) + s belongs to depth slice q (1..8) and phase s (1..16).

#include <array>
#include <cstdint>

constexpr int kGridSize = 16;
constexpr int kDepthSlices = 8;
constexpr int kPhases = 16;
constexpr int kFloorFrameColours = kDepthSlices * kPhases;  // DAC entries 1..128

struct FloorFrame {
    // DAC entries 1..128 as red, green, blue: entry e at bytes 3 (e - 1) .. 3 (e - 1) + 2.
    std::array<std::uint8_t, 3 * kFloorFrameColours> colours;
    FloorFrame* north;  // previous grid row (row 1 links to row 16)
    FloorFrame* south;  // next grid row
    FloorFrame* west;   // previous grid column
    FloorFrame* east;   // next grid column
};

struct FloorColour {
    std::uint8_t red, green, blue;
};
constexpr FloorColour kFloorLight = {53, 53, 53};  // set cells: light grey
constexpr FloorColour kFloorDark = {5, 15, 43};    // clear cells: dark blue

// Node (1, 1), the first node allocated; null until the grid is built.
extern FloorFrame* gridOrigin;

void BuildFloorFrames();
void BuildFloorGrid();
std::int16_t WrapGridIndex(std::int16_t v);
// Waits for the vertical retrace, then loads DAC entries 1..128 from frame's colours.
void UploadFloorFrame(const FloorFrame* frame);
