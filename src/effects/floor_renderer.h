#pragma once
// The perspective floor, drawn once while the palette is black: the right half tile by tile
// and band by band, the left half as its mirror, and the ceiling (the floor turned by 180
// degrees) into every empty pixel of rows 1..60. Every floor pixel holds the colour index
// of its depth slice and phase; the palette frames decide which are light.

#include <cstdint>

// Indexed [phase s 1..16][depth slice q 1..8].
extern std::uint8_t IndexTableA[17][9];
extern std::uint8_t IndexTableB[17][9];

void DrawFloor();
// (y1 - y2) / (x1 - x2): the slope of a tile edge.
double FloorSlope(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void DrawFloorSpan(std::int16_t& columnCursor, std::int16_t i, std::int16_t width,
                   std::int16_t bandRow, std::int16_t bandHeight, bool bandParity);
