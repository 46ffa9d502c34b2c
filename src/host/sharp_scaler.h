#pragma once
// Enlarges a screen (320 x 200 graphics, 720 x 400 text) to any size the way the window shows
// it: nearest neighbour up to the largest whole multiple that fits, across and down each on its
// own, then one linear pass to the final size, so every source pixel keeps a crisp block and
// no row or column comes out thicker than another. It runs on the CPU, for displays without a
// graphics processor, and for the video file. Source widths are multiples of 4.

#include <cstdint>
#include <utility>
#include <vector>

namespace host {

class SharpScaler {
public:
    // The sizes of the source and of the picture to produce, at most 16 times the source
    // either way.
    void Configure(int source_width, int source_height, int width, int height);
    int SourceWidth() const { return source_width_; }
    int SourceHeight() const { return source_height_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int FactorX() const { return factor_x_; }
    int FactorY() const { return factor_y_; }

    // `source`: SourceWidth() x SourceHeight() pixels 0xAARRGGBB. `target`: Height() rows of
    // Width() pixels, rows `target_pitch` pixels apart.
    void Scale(const std::uint32_t* source, std::uint32_t* target, int target_pitch) const;

    // The same, but only the output rows made from source rows flagged in `changed` (one flag
    // a source row); the rest of `target` must still hold the previous frame. Returns the runs of
    // output rows written, as (first row, row count).
    std::vector<std::pair<int, int>> ScaleChanged(const std::uint32_t* source,
                                                  std::uint32_t* target, int target_pitch,
                                                  const std::vector<bool>& changed) const;

    // One output position's two source positions and the second one's weight (0..256).
    struct Tap {
        int first;
        int second;
        std::uint32_t weight;
    };
    static std::vector<Tap> Taps(int source_size, int factor, int output_size);

private:
    std::vector<std::pair<int, int>> ScaleRows(const std::uint32_t* source, std::uint32_t* target,
                                               int target_pitch,
                                               const std::vector<bool>* changed) const;
    void ScaleRow(const std::uint32_t* source, std::uint32_t* target, int target_pitch, int y,
                  bool previous_row_written) const;

    int source_width_ = 0;
    int source_height_ = 0;
    int width_ = 0;
    int height_ = 0;
    int factor_x_ = 1;
    int factor_y_ = 1;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    bool columns_exact_ = false;    // every column takes one source pixel whole
    std::vector<int> column_runs_;  // then: how many columns each source pixel fills
    mutable std::vector<std::uint32_t> row_;
};

}  // namespace host
