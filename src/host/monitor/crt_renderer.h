#pragma once
// The CRT model on the CPU: the reference implementation, and what draws the model where no
// graphics processor does (the video file, a window without a GPU). It turns the monitor's
// picture at its own resolution (320 x 200 or 720 x 400, 8-bit RGB) into the 4:3 picture area
// at any output size, as crt_level.h decides:
// - kFull: each source row's scanlines as a bell-shaped beam spot that widens with the light,
//   added up in linear light with the neighbouring scanlines; edges across softened by the
//   video bandwidth; the shadow mask where the output has room for its triads; the glass's
//   glow; P22 phosphors shown in sRGB.
// - kDoubleScan: the sharp two-stage enlargement with every other output row dimmed.
// - kSharp: nothing to draw here; the caller shows the sharp picture (SharpScaler).
//
// One object serves one source and output size: Configure builds every table (gamma, the
// beam's profile for each distance a row has from its scanlines, the columns' edge weights,
// the mask's tile) and the scratch, so that a frame allocates nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/monitor/crt_glow.h"
#include "host/monitor/crt_level.h"
#include "host/monitor/crt_parameters.h"
#include "host/monitor/sharp_scaler.h"

namespace host {

class CrtRenderer {
public:
    static constexpr int kMaxSourceWidth = 720;

    // A source of at most kMaxSourceWidth pixels across; see MakeCrtParameters for the rest.
    // Does nothing if the sizes are those already configured.
    void Configure(int source_width, int source_height, int output_width, int output_height);
    const CrtParameters& Parameters() const { return parameters_; }
    CrtLevel Level() const { return parameters_.level; }

    // Takes one frame: source_height rows of source_width RGB8 pixels, `source_pitch` bytes
    // apart. The pixels are read by the RenderRows calls that follow, so they must stay as they
    // are until the frame is drawn. Computes the frame's glow. Throws std::logic_error at
    // CrtLevel::kSharp.
    void BeginFrame(const std::uint8_t* source, std::size_t source_pitch);

    // Whether the frame BeginFrame took differs from the one before it at this size (true for
    // the first). A caller that still holds the last frame's output may skip drawing it again:
    // the farewell screen's pauses, a title screen that stands still.
    bool FrameChanged() const { return frame_changed_; }

    // Output rows first_row .. first_row + row_count - 1 of the frame BeginFrame took, as RGB8;
    // `target` is the picture's row 0, rows `target_pitch` bytes apart. Calls for rows that do
    // not overlap may run on several threads at once.
    void RenderRows(std::uint8_t* target, std::size_t target_pitch, int first_row,
                    int row_count) const;

    // BeginFrame and all rows.
    void Render(const std::uint8_t* source, std::size_t source_pitch, std::uint8_t* target,
                std::size_t target_pitch);

    // The frame's glow, for the shader's glow texture.
    const CrtGlow& Glow() const { return glow_; }

    // A source position and the weight (0..256) of the next one, as the sharp enlargement
    // samples: nearest up to the whole multiple, then linear to the output size.
    // The window's sharp sampling, for the double-scan look.
    using SharpTap = SharpScaler::Tap;

private:
    struct OutputRow {
        int scanline;  // the scanline whose span holds the row's centre
        int spot_table;
        int glow_row;  // the two glow rows it lies between, and the second one's weight
        int glow_next_row;
        float glow_weight;
    };
    // An output column near an edge between source pixels, whose neighbours' light counts.
    struct EdgeColumn {
        int x;
        int source;        // the source pixel under its centre
        float weight[3];   // of source - 1, source, source + 1
        bool left_counts;  // weight[0] is worth weighing
        bool right_counts;
    };
    struct GlowColumn {
        int cell;
        int next_cell;
        float weight;
    };

    void ConfigureFull();
    void ConfigureDoubleScan();
    void PrepareFullFrame();
    void RenderFullRow(int y, std::uint8_t* out) const;
    void RenderDoubleScanRow(int y, std::uint8_t* out) const;
    // Row `scanline` of the source (black above and below the picture), and which of its
    // pixels differ from their left neighbours.
    const std::uint8_t* ScanlineRow(int scanline) const;
    const std::uint8_t* ScanlineEdges(int scanline) const;

    CrtParameters parameters_;
    bool configured_ = false;
    float linear_[256] = {};
    std::vector<std::uint8_t> encode_;  // linear light in kEncodeSteps steps -> sRGB8

    std::vector<OutputRow> rows_;
    std::vector<float> spot_tables_;  // per table: 3 scanlines (above, own, below) x 256 levels
    std::vector<EdgeColumn> edge_columns_;
    // Per output column, for even and odd rows of mask dots: which of the encoded source
    // pixels it shows (3 a source pixel, one for each phosphor's pixels).
    std::vector<std::int32_t> pixel_index_;
    std::vector<GlowColumn> glow_columns_;
    alignas(16) float mask_gains_[12] = {};     // per phosphor, its pixels' gain per channel
    std::vector<std::uint8_t> mask_phosphors_;  // the phosphor of each column, 2 kinds of row

    std::vector<SharpTap> sharp_rows_;
    std::vector<SharpTap> sharp_columns_;
    std::uint8_t bright_row_[256] = {};
    std::uint8_t dim_row_[256] = {};

    CrtGlow glow_;
    // Per frame: the glow of each glow row at each source column, already in sRGB's
    // primaries, four floats a column; and each source row's edges.
    std::vector<float> glow_light_;
    std::vector<std::uint8_t> edges_;
    std::vector<std::uint8_t> black_row_;
    std::vector<std::uint8_t> black_edges_;
    const std::uint8_t* source_ = nullptr;
    std::size_t source_pitch_ = 0;
    std::vector<std::uint8_t> last_source_;  // the last frame's pixels, rows packed
    bool frame_changed_ = true;
};

}  // namespace host
