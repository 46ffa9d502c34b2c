#include "effects/floor_renderer.h"

#include <cmath>

#include "effects/floor_grid.h"
#include "pc/services.h"
#include "screen/layout.h"

std::uint8_t IndexTableA[17][9];
std::uint8_t IndexTableB[17][9];

namespace {

// Tile edges run from (column 160 + 90 n, floor row 0) to the vanishing point at
// (column 160, floor row 74); bands shrink by a quarter each, from 15 rows.
constexpr std::int16_t kCentreColumn = 160;
constexpr std::int16_t kLastColumn = 320;
constexpr std::int16_t kTileSpacing = 90;
constexpr std::int16_t kVanishingRow = 75;
constexpr std::int16_t kFirstBandHeight = 15;
constexpr double kBandShrink = 0.75;

// Real-number Round: to nearest, halves away from zero. Trunc: towards zero. Doubles give
// the same results as the 6-byte reals here, since no quotient lies near a tie.
std::int16_t Round(double x) {
    return static_cast<std::int16_t>(std::round(x));
}
std::int16_t Trunc(double x) {
    return static_cast<std::int16_t>(std::trunc(x));
}

std::uint8_t& Pixel(int x, int y) {
    return pc::VideoRam()[y * kScreenWidth + x];
}

// Keeps the depth slice, reverses the phase: 16 (q - 1) + s becomes 16 (q - 1) + 17 - s.
std::uint8_t Mirror(std::uint8_t v) {
    return static_cast<std::uint8_t>(16 * ((v - 1) / 16) + 16 - (v - 1) % 16);
}

void BuildIndexTables() {
    for (int s = 1; s <= kPhases; ++s) {
        for (int q = 1; q <= kDepthSlices; ++q) {
            IndexTableA[s][q] = static_cast<std::uint8_t>(16 * (q - 1) + s);
            IndexTableB[s][q] = static_cast<std::uint8_t>(16 * (q - 1) + (s <= 8 ? s + 8 : s - 8));
        }
    }
}

}  // namespace

double FloorSlope(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    return double(y1 - y2) / double(x1 - x2);
}

void DrawFloorSpan(std::int16_t& columnCursor, std::int16_t i, std::int16_t width,
                   std::int16_t bandRow, std::int16_t bandHeight, bool bandParity) {
    const auto& table = bandParity ? IndexTableA : IndexTableB;
    const std::int16_t q = Trunc(double(bandRow - 1) * 8 / double(bandHeight)) + 1;
    for (std::int16_t p = 1; p <= width && columnCursor <= kLastColumn; ++p) {
        const std::int16_t s = Trunc(double(p - 1) * 16 / double(width)) + 1;
        Pixel(columnCursor - 1, kScreenHeight - 1 - i) = table[s][q];
        ++columnCursor;
    }
}

void DrawFloor() {
    BuildIndexTables();
    std::int16_t bandHeight = kFirstBandHeight;
    std::int16_t bandRow = 1;
    bool bandParity = true;

    for (std::int16_t i = 1; i <= kFloorRows; ++i) {
        std::int16_t tileX = kCentreColumn;
        std::int16_t columnCursor = kCentreColumn;
        while (columnCursor <= kLastColumn) {
            const std::int16_t left =
                columnCursor == kCentreColumn
                    ? kCentreColumn
                    : tileX + Round(i / FloorSlope(kCentreColumn, kVanishingRow, tileX, 1));
            const std::int16_t right =
                tileX +
                Round(i / FloorSlope(kCentreColumn, kVanishingRow, tileX + kTileSpacing, 1)) +
                kTileSpacing;
            const std::int16_t width = right - left;
            DrawFloorSpan(columnCursor, i, width, bandRow, bandHeight, bandParity);
            tileX += kTileSpacing;
        }
        ++bandRow;
        if (bandRow > bandHeight) {
            bandRow = 1;
            bandHeight = Round(bandHeight * kBandShrink);
            bandParity = !bandParity;
        }
    }

    // The left half mirrors the right: x = 160..319 onto x = 159..0.
    for (int i = 1; i <= kFloorRows; ++i) {
        for (int c = 161; c <= kLastColumn; ++c) {
            Pixel(kLastColumn - c, kScreenHeight - 1 - i) =
                Mirror(Pixel(c - 1, kScreenHeight - 1 - i));
        }
    }

    // The ceiling: the floor turned about the screen centre, wherever the picture is empty.
    for (int y = kCeilingFirstRow; y <= kCeilingLastRow; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (Pixel(x, y) == kEmptyIndex) {
                Pixel(x, y) = Pixel(kScreenWidth - 1 - x, kScreenHeight - 1 - y);
            }
        }
    }
}
