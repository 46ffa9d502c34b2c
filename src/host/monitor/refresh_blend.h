#pragma once
// A display at another rate than the retraces (a 60 Hz or 144 Hz monitor, a page's
// requestAnimationFrame) shows at each refresh what a camera would have taken in over the
// refresh interval that is ending: the mean light of the retraces' pictures on show during it,
// each for as long as it was on (camera.h). A scroller then moves evenly instead of holding
// some retraces for two refreshes and dropping others. At the retraces' own rate a refresh
// shows one retrace whole, which is the latest picture: no blend at all.

#include <array>
#include <cstdint>
#include <vector>

#include "pc/clock.h"

namespace host {

// What a display shows at each of its refreshes: the latest retrace's picture, or the blend
// over the refresh interval (`--present`, and the page's own choice).
enum class PresentChoice {
    Latest,
    Blend,
};

// Whether a display refreshing at `refresh_hz` blends: not when the rate is unknown (0 or
// less, as a display server that reports none gives) nor within kSameRateTolerance_Hz of the
// retrace rate, where every refresh shows one retrace.
constexpr double kSameRateTolerance_Hz = 1.0;
bool BlendsAtRefresh(double refresh_hz);

class RefreshBlend {
public:
    // The most retraces an interval may span to be blended: a display at 17.5 Hz or faster.
    static constexpr int kMostRetraces = 4;

    // The picture the monitor showed from retrace `retrace` on, at its own size (width x
    // height, tightly packed 32-bit pixels, in any byte order with alpha in the top byte: the
    // camera treats the three colour bytes alike). Retraces come in increasing order (one not
    // after the last given replaces the pictures from it on); a retrace not given showed the
    // picture of the one before. The last few are kept, enough for an interval of
    // kMostRetraces.
    void Retrace(std::int64_t retrace, const std::uint32_t* pixels, int width, int height);

    // The camera's picture over machine time [begin, end): the time-weighted mean in linear
    // light of the pictures on show during it, with shares exact to the nanosecond clock's
    // retraces (pc::Vga::FrameStart). Writes Width() x Height() pixels into `out`. The latest
    // picture alone when the interval is empty, spans more than kMostRetraces, reaches back
    // before the pictures kept, or covers pictures of different sizes (a change of mode).
    // A single picture comes out as given; a blend has opaque alpha. Returns false when no
    // picture was given yet.
    bool Over(pc::Nanoseconds begin, pc::Nanoseconds end, std::vector<std::uint32_t>& out);

    // The picture on show at `retrace`, as Over takes it: the one given last at or before it.
    // nullptr before the pictures kept, and for one of another size than the latest picture.
    // For a look at what a blend was made of.
    const std::uint32_t* PictureAt(std::int64_t retrace) const;

    // The latest picture's size.
    int Width() const;
    int Height() const;

private:
    struct Kept {
        std::int64_t retrace = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
    };
    // Enough pictures for an interval of kMostRetraces that starts and ends inside one.
    static constexpr std::size_t kKeptPictures = kMostRetraces + 2;

    const Kept& Latest() const { return kept_[(first_ + count_ - 1) % kKeptPictures]; }
    const Kept& At(std::size_t i) const { return kept_[(first_ + i) % kKeptPictures]; }
    void CopyLatest(std::vector<std::uint32_t>& out) const;
    // The index of the kept picture on show at `retrace`, count_ if none.
    std::size_t KeptAt(std::int64_t retrace) const;

    std::array<Kept, kKeptPictures> kept_;  // a ring, oldest at first_
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace host
