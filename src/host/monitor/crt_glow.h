#pragma once
// The glass's halation for one frame: the picture's light, averaged into a coarse grid of cells
// and spread by a Gaussian, with black all around the picture. The result is a small RGB8
// picture in linear light (row 0 at the top); the CPU implementation reads it bilinearly, and
// the shader gets the very same bytes as a texture with linear filtering, so both add the same
// glow.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/monitor/crt_parameters.h"

namespace host {

class CrtGlow {
public:
    // Does nothing if the parameters that concern the glow are those already configured.
    void Configure(const CrtParameters& parameters);

    // `source`: source_height rows of source_width RGB8 pixels, `source_pitch` bytes apart.
    void Compute(const std::uint8_t* source, std::size_t source_pitch);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    // Rows() rows of Columns() RGB8 cells, linear light 0..255.
    const std::vector<std::uint8_t>& Cells() const { return cells_; }

private:
    void Blur(const std::vector<float>& in, std::vector<float>& out,
              const std::vector<float>& kernel, int step, int count, int lines,
              int line_step) const;

    int source_width_ = 0;
    int source_height_ = 0;
    int cell_width_ = 0;
    int cell_height_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    float crt_gamma_ = 0;
    float sigma_x_ = 0;
    float sigma_y_ = 0;
    float linear_[256] = {};
    std::vector<float> kernel_x_;  // taps -radius .. radius
    std::vector<float> kernel_y_;
    std::vector<float> sums_;
    std::vector<float> across_;
    std::vector<float> spread_;
    std::vector<std::uint8_t> cells_;
};

}  // namespace host
