#pragma once
// The sparkle stars: twelve single pixels of the star colour, each bound to one row of the
// lower artwork, hopping every frame to the next black pixel on their right and starting
// again at the left edge. They draw straight into the frame buffer and erase themselves.
//
// Pixels are addressed as the 16-bit offset y * 320 + x, so an x of 320 or more reaches
// into the next row and an x of -1 the last pixel of the row above; the moves rely on it.

#include <array>
#include <cstdint>

struct Star {
    std::int16_t x;  // after a move: one right of the star's pixel; may exceed 319
    std::int16_t y;  // the star's row, 70..134, fixed at placement
    bool operator==(const Star&) const = default;
};

constexpr int kStarCount = 12;
// Stars 1..12; element 0 is unused so stars read as they count.
using StarTable = std::array<Star, kStarCount + 1>;

extern StarTable stars;

// A MoveStars call stops only when it stands exactly where it stood earlier in the same
// call; it watches for that only from this many moves on (a call normally makes 12 to a
// few dozen).
constexpr std::int32_t kRepeatWatchFromMove = 1024;

// If set, called at the start of every move with the number of the star about to move.
// Diagnostics only: the program leaves it null.
extern void (*starMoveHook)(int star);

// Draws x := RandomBelow(320), then y := RandomBelow(65) + 70 for each star, and moves x
// right to the first black pixel. Paints nothing.
void PlaceStars(StarTable& table);
// Moves every star once; a star that runs past the end of its row sends the pass back to
// star 1, and one that starts past the end wraps and sends it on to star 2.
void MoveStars(StarTable& table, std::int32_t watchFromMove = kRepeatWatchFromMove);
