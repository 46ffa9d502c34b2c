#pragma once
// Where everything sits on the 320 x 200 title screen, and which palette indices belong to
// whom. Every effect takes its rows and colours from here.

#include <cstdint>

#include "pc/vga.h"

constexpr int kScreenWidth = pc::kScreenWidth;
constexpr int kScreenHeight = pc::kScreenHeight;

// The title picture fills rows 0..154 from the first byte of the frame buffer.
constexpr int kPictureRows = 155;
constexpr int kPictureSize = kScreenWidth * kPictureRows;

// The ceiling shows through the picture's empty pixels in rows 1..60.
constexpr int kCeilingFirstRow = 1;
constexpr int kCeilingLastRow = 60;

// The stars travel over the empty pixels of rows 70..134.
constexpr int kStarFirstRow = 70;
constexpr int kStarRowCount = 65;

// The scroller band: glyph row r in screen row 126 + r.
constexpr int kScrollerFirstRow = 126;
constexpr int kScrollerRows = 8;

// The floor: 60 rows from the bottom row 198 up to row 139. Row 199 stays black.
constexpr int kFloorRows = 60;
constexpr int kFloorBottomRow = 198;
constexpr int kFloorTopRow = kFloorBottomRow - kFloorRows + 1;

// Palette indices.
constexpr std::uint8_t kEmptyIndex = 0;       // black; what the stars move over
constexpr std::uint8_t kFloorFirstIndex = 1;  // 1..128: the floor's palette frame
constexpr int kFloorIndexCount = 128;
constexpr std::uint8_t kStarIndex = 160;
constexpr std::uint8_t kScrollerFirstIndex = 240;  // 240..247, one per glyph row
