/*
 * Computes one frame's halation on a coarse grid of cells. Configure sets the cell sizes, the
 * gamma table, two normalised Gaussian kernels and the buffers, and does this again only when a
 * parameter the glow uses changes. Compute then averages each cell's linear light into sums_,
 * blurs it across into across_ and down into spread_, and rounds the result to RGB8 in cells_.
 * Configure must run before Compute, which relies on every size it sets.
 */
#include "host/monitor/crt_glow.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// The kernel reaches three standard deviations: what lies beyond is under 0.3 % of the glow,
// itself a few per cent of the light.
constexpr float kKernelReachSigmas = 3.0f;

std::vector<float> GaussianKernel(float sigma) {
    // For example, sigma 2 gives radius 6 and 13 taps.
    const int radius = int(std::ceil(kKernelReachSigmas * sigma));
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double v = std::exp(-0.5 * double(i) * double(i) / (double(sigma) * sigma));
        kernel[std::size_t(i + radius)] = float(v);
        sum += v;
    }
    // Taps sum to 1, so a uniform area keeps its brightness wherever the whole kernel fits.
    for (float& v : kernel) v = float(v / sum);
    return kernel;
}

}  // namespace

void CrtGlow::Configure(const CrtParameters& p) {
    if (p.source_width == source_width_ && p.source_height == source_height_ &&
        p.glow_columns == columns_ && p.glow_rows == rows_ && p.crt_gamma == crt_gamma_ &&
        p.glow_sigma_x_cells == sigma_x_ && p.glow_sigma_y_cells == sigma_y_) {
        return;  // as it is: a frame allocates nothing
    }
    sigma_x_ = p.glow_sigma_x_cells;
    sigma_y_ = p.glow_sigma_y_cells;
    source_width_ = p.source_width;
    source_height_ = p.source_height;
    columns_ = p.glow_columns;
    rows_ = p.glow_rows;
    // Integer division: the column and row counts must be nonzero and divide the source size, or
    // cells are lost. For example, 320 / 80 gives cells 4 pixels wide.
    cell_width_ = source_width_ / columns_;
    cell_height_ = source_height_ / rows_;
    // Starts at 0, so the first Configure with a nonzero gamma fills the table.
    if (crt_gamma_ != p.crt_gamma) {
        crt_gamma_ = p.crt_gamma;
        for (int q = 0; q < 256; ++q) linear_[q] = std::pow(float(q) / 255.0f, crt_gamma_);
    }
    kernel_x_ = GaussianKernel(p.glow_sigma_x_cells);
    kernel_y_ = GaussianKernel(p.glow_sigma_y_cells);
    const std::size_t size = std::size_t(columns_) * std::size_t(rows_) * 3;
    sums_.assign(size, 0);
    across_.assign(size, 0);
    spread_.assign(size, 0);
    cells_.assign(size, 0);
}

void CrtGlow::Compute(const std::uint8_t* source, std::size_t source_pitch) {
    std::fill(sums_.begin(), sums_.end(), 0.0f);
    for (int y = 0; y < source_height_; ++y) {
        const std::uint8_t* line = source + std::size_t(y) * source_pitch;
        // The cell row is y / cell_height_, so with cells 4 high, source row 7 falls in cell row
        // 1.
        float* cell_row = &sums_[std::size_t(y / cell_height_) * std::size_t(columns_) * 3];
        for (int x = 0; x < source_width_; ++x) {
            float* cell = cell_row + std::size_t(x / cell_width_) * 3;
            cell[0] += linear_[line[3 * x]];
            cell[1] += linear_[line[3 * x + 1]];
            cell[2] += linear_[line[3 * x + 2]];
        }
    }
    // Turns the sums into means, for example 1/16 for a 4 x 4 cell.
    const float per_pixel = 1.0f / float(cell_width_ * cell_height_);
    for (float& v : sums_) v *= per_pixel;
    // Across each row of cells, then down each column; black beyond the picture.
    Blur(sums_, across_, kernel_x_, 3, columns_, rows_, columns_ * 3);
    // The second pass steps a whole row of cells per tap and runs once per column, 3 floats apart.
    Blur(across_, spread_, kernel_y_, columns_ * 3, rows_, columns_, 3);
    for (std::size_t i = 0; i < spread_.size(); ++i) {
        // Clamping keeps a value above 1 or below 0 inside the byte range.
        cells_[i] = std::uint8_t(std::lround(std::clamp(spread_[i], 0.0f, 1.0f) * 255.0f));
    }
}

// Spreads `count` cells `step` floats apart along each of `lines` lines `line_step` floats
// apart, three channels each.
void CrtGlow::Blur(const std::vector<float>& in, std::vector<float>& out,
                   const std::vector<float>& kernel, int step, int count, int lines,
                   int line_step) const {
    const int radius = int(kernel.size() / 2);
    for (int line = 0; line < lines; ++line) {
        const float* src = &in[std::size_t(line) * std::size_t(line_step)];
        float* dst = &out[std::size_t(line) * std::size_t(line_step)];
        for (int i = 0; i < count; ++i) {
            float r = 0, g = 0, b = 0;
            // Taps beyond the grid are dropped without renormalising, which darkens the edges as
            // black surroundings would.
            const int first = std::max(0, i - radius);
            const int last = std::min(count - 1, i + radius);
            for (int j = first; j <= last; ++j) {
                // Maps the offset j - i, from -radius to radius, onto the kernel's index.
                const float w = kernel[std::size_t(j - i + radius)];
                const float* cell = src + std::size_t(j) * std::size_t(step);
                r += w * cell[0];
                g += w * cell[1];
                b += w * cell[2];
            }
            float* cell = dst + std::size_t(i) * std::size_t(step);
            cell[0] = r;
            cell[1] = g;
            cell[2] = b;
        }
    }
}

}  // namespace host
