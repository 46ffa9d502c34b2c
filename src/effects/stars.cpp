#include "effects/stars.h"

#include "pc/random.h"
#include "pc/services.h"
#include "screen/layout.h"

StarTable stars;
void (*starMoveHook)(int star);

namespace {

std::uint16_t Offset(int y, int x) {
    return static_cast<std::uint16_t>(y * kScreenWidth + x);
}

// The segment at A000h spans 65,536 offsets, the screen only the first 64,000. Beyond them
// reads give black and writes are dropped; a star gets there only if no black pixel at all
// lies between its row and the end of the screen.
std::uint8_t Pixel(int y, int x) {
    const std::uint16_t offset = Offset(y, x);
    return offset < pc::kVideoMemorySize ? pc::VideoRam()[offset] : kEmptyIndex;
}

void SetPixel(int y, int x, std::uint8_t index) {
    const std::uint16_t offset = Offset(y, x);
    if (offset < pc::kVideoMemorySize) pc::VideoRam()[offset] = index;
}

// A move depends on nothing but the star counter, the table and the frame buffer, so a call
// that comes back to a state it has been in would go round the same moves for ever. That
// happens when a star other than star 1 wraps and at once runs past the end of its row
// again, on a row with no room right of its first black pixel. The watch compares the
// state at the start of each move with one saved at doubling intervals, which finds any
// such cycle once the interval has grown to its length; a call that ends never repeats a
// state, so the watch never stops it.
class RepeatWatch {
public:
    explicit RepeatWatch(std::int32_t fromMove) : unwatchedMoves_(fromMove) {}

    bool Repeats(int k, const StarTable& table) {
        if (unwatchedMoves_ > 0) {
            --unwatchedMoves_;
            return false;
        }
        const pc::VideoMemory& screen = pc::VideoRam();
        if (saved_ && k == savedK_ && table == savedTable_ && screen == savedScreen_) return true;
        if (!saved_ || ++sinceSave_ == interval_) {
            saved_ = true;
            savedK_ = k;
            savedTable_ = table;
            savedScreen_ = screen;
            interval_ *= 2;
            sinceSave_ = 0;
        }
        return false;
    }

private:
    static inline pc::VideoMemory savedScreen_;  // kept out of the frame's stack
    std::int32_t unwatchedMoves_;
    bool saved_ = false;
    int savedK_ = 0;
    StarTable savedTable_{};
    std::int64_t interval_ = 1;
    std::int64_t sinceSave_ = 0;
};

}  // namespace

void PlaceStars(StarTable& table) {
    for (int s = 1; s <= kStarCount; ++s) {
        Star& star = table[s];
        star.x = static_cast<std::int16_t>(RandomBelow(kScreenWidth));
        star.y = static_cast<std::int16_t>(RandomBelow(kStarRowCount) + kStarFirstRow);
        // Linear addressing: the scan may run on into the next row, leaving x above 319.
        while (Pixel(star.y, star.x) != kEmptyIndex) ++star.x;
    }
}

void MoveStars(StarTable& table, std::int32_t watchFromMove) {
    RepeatWatch watch(watchFromMove);
    int k = 1;
    for (;;) {
        if (watch.Repeats(k, table)) return;
        if (starMoveHook != nullptr) starMoveHook(k);
        Star& s = table[k];
        // A star that starts past the end of its row wraps, and the pass goes on with star 2.
        if (s.x >= kScreenWidth) k = 1;
        SetPixel(s.y, 0, kEmptyIndex);
        if (s.x >= kScreenWidth) {
            SetPixel(s.y, s.x - 1, kEmptyIndex);
            s.x = 0;
        }
        // The previous pixel; after a wrap, the last pixel of the row above.
        SetPixel(s.y, s.x - 1, kEmptyIndex);
        // The pixel right of the previous one is never tested: a star hops at least two.
        do {
            ++s.x;
        } while (Pixel(s.y, s.x) != kEmptyIndex);
        // Run past the end of the row: painted into the next row, and the pass starts again
        // from star 1, which brings it back to this star to wrap and erase that pixel.
        if (s.x >= kScreenWidth) k = 0;
        SetPixel(s.y, s.x, kStarIndex);
        ++s.x;
        if (k == kStarCount) return;
        ++k;
    }
}
